-- Orvix demo data, loaded by "create-database.sh PATH --demo" into a new database.
--
-- Fixed values:
--   clinic            member ID 1, MEMBER_UID 5000001, "오르빅스 치과의원", approved
--   desk PC           user ID 1, USER_UID 100000000000001, U_KIND 1, approved
--   chair PC          user ID 2, USER_UID 100000000000002, U_KIND 2, approved
--   contents          1 demo-a.mp4, 2 demo-b.mp4 (single items);
--                     3 group-1.mp4, 4 group-2.mp4 (items of group 5);
--                     5 content group "데모 그룹" (items 3, 4 in that order)
--   TV playlist       content 1, group 5, content 2 (PLAY_IDX 1, 2, 3)
--   chair playlist    content 1, group 5, content 2 (PLAY_IDX 1, 2, 3): the chair PC
--                     plays A, group item 1, group item 2, B, then A again
--   adverts           1 advert-1.png, 5 s; 2 advert-2.png, 10 s; both assigned in that order
--   schedule          content 2 at 12:00 on every weekday 1 (Monday) .. 7 (Sunday)
--   update records    file kind 1 and 2, version "1.0.0.1" (the programs' own version,
--                     so no update is due), a tiny placeholder package
--   installers        company 1 (from schema.sql) and 2 "오르빅스 설치팀"
--   second clinic     member ID 2, MEMBER_UID 5000002, "오르빅스 이웃 치과", approved, with
--                     a desk PC (user ID 3, USER_UID 100000000000003): a login of its own
--                     (create-database.sh) that sees none of the first clinic's rows
--
-- Content URLs are absolute file:// URLs of server/demo/media in the clone that
-- created the database: create-database.sh puts that folder's URL (with a trailing
-- slash) into the session context variable ORVIX_DEMO_MEDIA before this script.
-- The advert pictures are loaded by create-database.sh after this script.
-- Keys of new rows start above 100; tests use member IDs from 9000 up.

SET BAIL ON;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (RDB$GET_CONTEXT('USER_SESSION', 'ORVIX_DEMO_MEDIA') IS NULL) THEN
        EXCEPTION E_ORVIX 'ORVIX_DEMO_MEDIA is not set: load the demo with create-database.sh --demo';
END^
SET TERM ; ^

INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, C_KIND, LOGIN_ID, APPROVED, REG_DATE, TEL_NO, AREA_NAME)
VALUES (1, 5000001, '오르빅스 치과의원', 1, 'orvix-demo', 1, DATE '2024-01-02', '02-0000-0000', '서울');

INSERT INTO MEMBER_USER (ID, MEMBER_ID, USER_UID, U_NAME, U_LOGINID, SYSTEM_UID, U_APPROVED, U_KIND,
                         LOGIN_COUNT, IS_LOGIN, ROOM_NAME, LAST_PING_TIME, COMP_NAME)
VALUES (1, 1, 100000000000001, '접수 데스크', '', 0, 1, 1, 0, 0, '접수 데스크', 0, '오르빅스 치과의원');
INSERT INTO MEMBER_USER (ID, MEMBER_ID, USER_UID, U_NAME, U_LOGINID, SYSTEM_UID, U_APPROVED, U_KIND,
                         LOGIN_COUNT, IS_LOGIN, ROOM_NAME, LAST_PING_TIME, COMP_NAME)
VALUES (2, 1, 100000000000002, '진료 체어 1', '', 0, 1, 2, 0, 0, '진료 체어 1', 0, '오르빅스 치과의원');

INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, C_KIND, LOGIN_ID, APPROVED, REG_DATE, TEL_NO, AREA_NAME)
VALUES (2, 5000002, '오르빅스 이웃 치과', 1, 'orvix-demo-2', 1, DATE '2024-01-02', '02-0000-0001', '서울');
INSERT INTO MEMBER_USER (ID, MEMBER_ID, USER_UID, U_NAME, U_LOGINID, SYSTEM_UID, U_APPROVED, U_KIND,
                         LOGIN_COUNT, IS_LOGIN, ROOM_NAME, LAST_PING_TIME, COMP_NAME)
VALUES (3, 2, 100000000000003, '접수 데스크', '', 0, 1, 1, 0, 0, '접수 데스크', 0, '오르빅스 이웃 치과');

INSERT INTO SETUP_COMP (ID, COMP_NAME) VALUES (2, '오르빅스 설치팀');

INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_KIND, C_UID, C_DURATION, REG_DATE, C_URL)
VALUES (1, '데모 영상 A', 0, 1, 'demo-a', '00:00:03', DATE '2024-01-02',
        RDB$GET_CONTEXT('USER_SESSION', 'ORVIX_DEMO_MEDIA') || 'demo-a.mp4');
INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_KIND, C_UID, C_DURATION, REG_DATE, C_URL)
VALUES (2, '데모 영상 B', 0, 1, 'demo-b', '00:00:03', DATE '2024-01-02',
        RDB$GET_CONTEXT('USER_SESSION', 'ORVIX_DEMO_MEDIA') || 'demo-b.mp4');
INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_KIND, C_UID, C_DURATION, REG_DATE, C_URL)
VALUES (3, '그룹 영상 1', 0, 1, 'group-1', '00:00:02', DATE '2024-01-02',
        RDB$GET_CONTEXT('USER_SESSION', 'ORVIX_DEMO_MEDIA') || 'group-1.mp4');
INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_KIND, C_UID, C_DURATION, REG_DATE, C_URL)
VALUES (4, '그룹 영상 2', 0, 1, 'group-2', '00:00:02', DATE '2024-01-02',
        RDB$GET_CONTEXT('USER_SESSION', 'ORVIX_DEMO_MEDIA') || 'group-2.mp4');
INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_KIND, C_UID, C_DURATION, REG_DATE, C_URL)
VALUES (5, '데모 그룹', 1, NULL, 'demo-group', '00:00:04', DATE '2024-01-02', NULL);

INSERT INTO CONTENTS_GROUP_ITEM (ID, GROUP_ID, IDX, CONTENT_ID) VALUES (1, 5, 1, 3);
INSERT INTO CONTENTS_GROUP_ITEM (ID, GROUP_ID, IDX, CONTENT_ID) VALUES (2, 5, 2, 4);

INSERT INTO CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX, SET_NO, IS_SELECT) VALUES (1, 1, 1, 1, 1, 1);
INSERT INTO CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX, SET_NO, IS_SELECT) VALUES (2, 1, 5, 2, 1, 1);
INSERT INTO CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX, SET_NO, IS_SELECT) VALUES (3, 1, 2, 3, 1, 1);

INSERT INTO BENCH_CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX, IS_SELECT) VALUES (1, 1, 1, 1, 1);
INSERT INTO BENCH_CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX, IS_SELECT) VALUES (2, 1, 5, 2, 1);
INSERT INTO BENCH_CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX, IS_SELECT) VALUES (3, 1, 2, 3, 1);

INSERT INTO ADVERTIZE_DATA (ID, MEMBER_ID, A_NAME, A_KIND, A_DURATION, IDX, A_ONOFF, FILE_NAME)
VALUES (1, NULL, '데모 광고 1', 1, 5, 1, 1, 'advert-1.png');
INSERT INTO ADVERTIZE_DATA (ID, MEMBER_ID, A_NAME, A_KIND, A_DURATION, IDX, A_ONOFF, FILE_NAME)
VALUES (2, NULL, '데모 광고 2', 1, 10, 2, 1, 'advert-2.png');

INSERT INTO ADVERTIZE_ASSIGN (ID, MEMBER_ID, ADVER_ID, IDX) VALUES (1, 1, 1, 1);
INSERT INTO ADVERTIZE_ASSIGN (ID, MEMBER_ID, ADVER_ID, IDX) VALUES (2, 1, 2, 2);

INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (1, 1, 1, TIME '12:00:00', 2);
INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (2, 1, 2, TIME '12:00:00', 2);
INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (3, 1, 3, TIME '12:00:00', 2);
INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (4, 1, 4, TIME '12:00:00', 2);
INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (5, 1, 5, TIME '12:00:00', 2);
INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (6, 1, 6, TIME '12:00:00', 2);
INSERT INTO SCHEDULER (ID, MEMBER_ID, S_DAY, C_TIME, C_ID) VALUES (7, 1, 7, TIME '12:00:00', 2);

-- The placeholder package is a shell script that does nothing, so even a forced
-- update cannot start anything harmful.
INSERT INTO UPDATE_FILE (ID, FILE_KIND, FILE_NAME, VERSION_NUMBER, UPDATE_FILE)
VALUES (1, 1, 'version_update.exe', '1.0.0.1', CAST(x'23212F62696E2F73680A6578697420300A' AS BLOB SUB_TYPE BINARY));
INSERT INTO UPDATE_FILE (ID, FILE_KIND, FILE_NAME, VERSION_NUMBER, UPDATE_FILE)
VALUES (2, 2, 'version_update.exe', '1.0.0.1', CAST(x'23212F62696E2F73680A6578697420300A' AS BLOB SUB_TYPE BINARY));

-- New rows get keys above the demo's.
ALTER SEQUENCE MEMBER_SEQ RESTART WITH 100;
ALTER SEQUENCE MEMBER_USER_SEQ RESTART WITH 100;
ALTER SEQUENCE SETUP_COMP_SEQ RESTART WITH 100;
ALTER SEQUENCE CONTENTS_SEQ RESTART WITH 100;
ALTER SEQUENCE CONTENTS_GROUP_ITEM_SEQ RESTART WITH 100;
ALTER SEQUENCE CONTENTS_ASSIGN_SEQ RESTART WITH 100;
ALTER SEQUENCE BENCH_CONTENTS_ASSIGN_SEQ RESTART WITH 100;
ALTER SEQUENCE ADVERTIZE_DATA_SEQ RESTART WITH 100;
ALTER SEQUENCE ADVERTIZE_ASSIGN_SEQ RESTART WITH 100;
ALTER SEQUENCE SCHEDULER_SEQ RESTART WITH 100;
ALTER SEQUENCE UPDATE_FILE_SEQ RESTART WITH 100;

COMMIT;
