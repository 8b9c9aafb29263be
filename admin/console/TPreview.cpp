/*
 * Switches between a hint label and a video player in one fixed-size stack. Play creates the
 * player on first use, then replaces its playlist with the one address given. Stop halts playback
 * and brings the hint back, but keeps the player and the last address.
 */
#include "admin/console/TPreview.h"

#include "core/OrvixError.h"
#include "media/TVLCPlugin2.h"

#include <QLabel>
#include <QStackedLayout>

namespace admin {

TPreview::TPreview(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_stack = new QStackedLayout(this);
    m_idle = new QLabel(QStringLiteral("콘텐츠를 고르고 미리 보기를 누르십시오"), this);
    m_idle->setAlignment(Qt::AlignCenter);
    m_idle->setWordWrap(true);
    m_stack->addWidget(m_idle);
}

void TPreview::Play(const QString &address)
{
    if (!m_player) {
        try {
            // If this throws, m_player stays null and the hint stays up, so the next Play tries
            // again.
            m_player = new TVLCPlugin2(this);
        } catch (const std::exception &e) {
            emit message(QStringLiteral("미리 보기를 할 수 없습니다: %1").arg(MessageOf(e)));
            return;
        }
        m_player->setObjectName(QStringLiteral("previewPlayer"));
        m_player->SetAudioVolume(0); // the maker's office stays quiet
        m_stack->addWidget(m_player);
    }
    m_stack->setCurrentWidget(m_player);
    m_address = address;
    m_player->PlaylistStop();
    m_player->PlaylistClear();
    m_player->PlaylistPlayItem(m_player->PlaylistAdd(address));
}

void TPreview::Stop()
{
    if (m_player)
        m_player->PlaylistStop();
    m_stack->setCurrentWidget(m_idle);
}

} // namespace admin
