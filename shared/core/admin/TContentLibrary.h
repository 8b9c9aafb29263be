#pragma once
// The maker's content library: single items (a name, an address, its kind, and a playing
// time where the players need one) and content groups (items in an order). Every change is
// one statement: whole or nothing. Failures are OrvixError with a Korean reason.
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class MakerConnection;

class TContentLibrary
{
public:
    struct Item
    {
        int id = 0;
        QString name;
        int kind = 0;
        QString duration; // "hh:mm:ss", empty when none
        QString url;
    };
    // Why a network address does not answer; empty when it does.
    using NetworkProbe = std::function<QString(const QUrl &)>;

    explicit TContentLibrary(MakerConnection &maker) : m_maker(maker) {}

    // name is trimmed: 1 to 255 characters; address: ContentAddress::Parse. A picture or a
    // stream needs seconds (1 to 86399), a video may have them. Returns the new content ID.
    int AddItem(const QString &name, const QString &address, std::optional<int> seconds);
    // Whether the item's address answers: empty when it does, else the reason. A local file
    // must be readable here; a network address is asked through probe.
    QString Check(int contentId, const NetworkProbe &probe);

    // A group of single items in the order given (one may come twice). Returns its ID.
    int AddGroup(const QString &name, const QList<int> &itemIds);
    // The group's items in a new order: itemIds holds each of them as often as the group does.
    void OrderGroup(int groupId, const QList<int> &itemIds);

    // Every single item (CONTENTS_SEL), by ID.
    QList<Item> Items();
    // The group's items in play order (id, name and address); a group it must be.
    QList<Item> GroupItems(int groupId);

    static constexpr int kMaxSeconds = 86399;

private:
    static QString CheckedName(const QString &name);
    void RequireItems(const QList<int> &itemIds);

    MakerConnection &m_maker;
};
