#pragma once
// The maker's console's arguments: words and options "--name value" or "--name value…" (an
// option of several values takes the words up to the next option). Wrong arguments throw
// CommandArguments::Wrong, for the usage; nothing has reached the server then.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace CommandArguments {

struct Wrong
{
};

// The options a command takes, each with whether it takes several values.
using Options = QHash<QString, bool>;

class Parsed
{
public:
    Parsed(const QStringList &args, const Options &options);

    const QStringList &words() const { return m_words; }
    bool has(const QString &option) const { return m_values.contains(option); }
    // The option's one value; Wrong when it is missing and required.
    QString value(const QString &option) const;
    std::optional<int> number(const QString &option) const;
    // The option's values: at least one when it is given.
    QStringList values(const QString &option) const { return m_values.value(option); }

private:
    QStringList m_words;
    QHash<QString, QStringList> m_values;
};

// A whole number above zero.
int Id(const QString &text);
QList<int> Ids(const QStringList &texts);

} // namespace CommandArguments
