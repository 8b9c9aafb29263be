#pragma once
// A clinic's two playlists, the TV display's (CONTENTS_ASSIGN) and the chair PCs'
// (BENCH_CONTENTS_ASSIGN): each a list of single items and content groups (a group by its
// content ID, as the lists hold it) in play order. A list is replaced as a whole, in one
// statement; the server's triggers tell that clinic's players. Failures are OrvixError.
#include <QList>
#include <QString>

class MakerConnection;

class TPlaylistAssignment
{
public:
    enum Screen
    {
        Tv,
        Chair
    };
    struct Entry
    {
        Screen screen = Tv;
        int position = 0; // 1, 2, … in play order
        int contentId = 0;
        bool group = false;
        int kind = 0; // CONTENTS.C_KIND of a single item
        QString name;
    };

    explicit TPlaylistAssignment(MakerConnection &maker) : m_maker(maker) {}

    // The clinic's list for screen becomes contentIds in that order (empty: no list).
    void Set(int memberId, Screen screen, const QList<int> &contentIds);
    // Both lists, the TV's first.
    QList<Entry> Show(int memberId);
    // Each of toMemberIds gets both of fromMemberId's lists in place of its own.
    void Copy(int fromMemberId, const QList<int> &toMemberIds);

    static QString ScreenText(Screen screen); // tv / chair

private:
    MakerConnection &m_maker;
};
