#pragma once
// A content player for the logic's tests.
#include "core/OrvixError.h"
#include "core/content/ContentPlayer.h"

#include <QStringList>

namespace TestContent {

// Notes every call; plays nothing.
class FakePlayer : public IContentPlayer
{
public:
    void PlaylistStop() override
    {
        calls << "stop";
        ++number;
    }
    void PlaylistClear() override { calls << "clear"; }
    int PlaylistAdd(const QString &address) override
    {
        calls << "add " + address;
        added << address;
        return 0;
    }
    void PlaylistPlayItem(int index) override
    {
        calls << QStringLiteral("play %1").arg(index);
        ++number;
        if (failPlay)
            throw OrvixError("cannot play");
    }
    void PlaylistNext(const QStringList &addresses, bool atOnce = false) override
    {
        named << addresses;
        namedAtOnce << atOnce;
    }
    // A start of an address in failAhead is one the player could not open ahead.
    bool FailedAhead(quint64 play) const override
    {
        return play == number && !added.isEmpty() && failAhead.contains(added.last());
    }
    QString MediaTitle() const override { return title; }
    // Every stop and every start makes a new media number, as libVLC's control does.
    quint64 PlayNumber() const override { return number; }

    QStringList calls;
    QStringList added;
    QList<QStringList> named; // what each start named to come next
    QList<bool> namedAtOnce;
    QStringList failAhead;
    QString title = "clip";
    bool failPlay = false;
    quint64 number = 1;
};

} // namespace TestContent
