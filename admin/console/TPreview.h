#pragma once
// A small player beside the content library: it plays the item chosen (a video, a stream,
// a picture) with the media library's player, made at the first preview so that a console
// without libVLC still starts.
#include <QWidget>

class QLabel;
class QStackedLayout;
class TVLCPlugin2;

namespace admin {

class TPreview : public QWidget
{
    Q_OBJECT
public:
    explicit TPreview(QWidget *parent = nullptr);

    // Plays address from its start; a message in Korean when no player can be made.
    void Play(const QString &address);
    void Stop();

    TVLCPlugin2 *Player() const { return m_player; } // null before the first preview
    QString Address() const { return m_address; }

    QSize sizeHint() const override { return {240, 180}; }

signals:
    void message(const QString &text);

private:
    QStackedLayout *m_stack = nullptr;
    QLabel *m_idle = nullptr;
    TVLCPlugin2 *m_player = nullptr;
    QString m_address;
};

} // namespace admin
