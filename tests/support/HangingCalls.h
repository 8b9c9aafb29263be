#pragma once
// A player that stops answering, for the media player control's call hook: once armed, the
// next call it makes does not return until the test lets it go (at the latest when this goes,
// passed or failed). The player's thread shares what it waits on, so it may outlive this.
#include "core/content/TPictureWatchdog.h"

#include <QSemaphore>
#include <atomic>
#include <functional>
#include <memory>

class HangingCalls
{
public:
    ~HangingCalls() { LetGo(); }

    std::function<void()> Hook() const
    {
        return [gate = m_gate, armed = m_armed] {
            if (armed->exchange(false))
                gate->acquire();
        };
    }
    // Into a media player control, whose watchdog then gives up on it after unansweredMs.
    template <class Player> void Install(Player *player, int unansweredMs) const
    {
        PictureWatchdogTimes times;
        times.unansweredMs = unansweredMs;
        player->SetWatchdogTimes(times);
        player->SetCallHook(Hook());
    }
    void Arm() { *m_armed = true; }
    void LetGo()
    {
        if (!m_released.exchange(true))
            m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<bool>> m_armed = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_released{false};
};
