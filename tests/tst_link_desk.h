#pragma once
// The desk PC of a link test: its data module reaching the server through the relay, its
// window, and its TV display on and playing with its voice captured.
#include "TestRelay.h"
#include "client/UfmClientMain.h"
#include "client/display/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "core/content/TContentPlaylist.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniAlerter.h"
#include "media/TSpeechVoice.h"
#include "tst_display_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

struct LinkDesk
{
    LinkDesk(TestRelay &relay, int deadlineSec,
             std::shared_ptr<DisplayFixture::CaptureOutput> audio)
        : module(ProgramKind::DeskClient, Through(relay, deadlineSec))
    {
        module.UniConnection1->setCheckIntervals(30000, 500);
        desk.MakeDisplay = [audio](QWidget *owner) {
            auto *made = new client::TfmOrvixPlayer(owner);
            made->SpVoice1->SetOutput(audio);
            return made;
        };
    }

    // Shows the desk and turns the TV display on until it plays and listens for calls;
    // fails the test case when a step fails.
    void Start(int clinic)
    {
        QCOMPARE(gMemberId, clinic);
        desk.show();
        QVERIFY(desk.fmOrvixPlayer);
        display = desk.fmOrvixPlayer;
        started =
            std::make_unique<QSignalSpy>(display->Playlist, &TContentPlaylist::CaptionChanged);
        desk.btnPlayClick();
        QTRY_VERIFY_WITH_TIMEOUT(display->UniAlerterCall->Active(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(started->size() >= 1, 10000);
    }

    TDataModule1 module;
    client::TfmClientMain desk;
    client::TfmOrvixPlayer *display = nullptr;
    std::unique_ptr<QSignalSpy> started; // the items the display started

private:
    // The settings through the relay, with the identity to be resolved afresh.
    static ConnectionSettings Through(TestRelay &relay, int deadlineSec)
    {
        ConnectionSettings settings = ConnectionSettings::load();
        settings.host = relay.host();
        settings.timeoutSec = deadlineSec;
        gMemberId = 0;
        return settings;
    }
};
