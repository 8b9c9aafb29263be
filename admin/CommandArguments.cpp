/*
 * Sorts a command's arguments into plain words and option values in one pass, then lets the
 * commands read them with checks. Whatever does not fit throws Wrong.
 */
#include "CommandArguments.h"

namespace CommandArguments {

Parsed::Parsed(const QStringList &args, const Options &options)
{
    // With tv taking several values, "3 --tv 5 7" gives the word 3 and tv = 5, 7.
    QString open; // the option of several values that takes the words now
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg.startsWith(QLatin1String("--"))) {
            const QString name = arg.mid(2);
            if (!options.contains(name) || m_values.contains(name))
                throw Wrong();
            if (options.value(name)) {
                open = name;
                // Makes an empty entry, so that a repeated option is refused and one without
                // values is caught after the loop.
                m_values[name];
                continue;
            }
            if (i + 1 >= args.size())
                throw Wrong();
            m_values[name] << args.at(++i);
            // Ends an earlier list: the next word is a plain one again.
            open.clear();
        } else if (!open.isEmpty()) {
            m_values[open] << arg;
        } else {
            m_words << arg;
        }
    }
    for (const QStringList &values : std::as_const(m_values))
        if (values.isEmpty())
            throw Wrong();
}

QString Parsed::value(const QString &option) const
{
    if (!has(option))
        throw Wrong();
    // first() is valid since the constructor refuses options without values.
    return m_values.value(option).first();
}

std::optional<int> Parsed::number(const QString &option) const
{
    if (!has(option))
        return std::nullopt;
    bool ok = false;
    const int n = value(option).toInt(&ok);
    if (!ok)
        throw Wrong();
    return n;
}

int Id(const QString &text)
{
    bool number = false;
    const int id = text.toInt(&number);
    if (!number || id <= 0)
        throw Wrong();
    return id;
}

QList<int> Ids(const QStringList &texts)
{
    QList<int> ids;
    for (const QString &text : texts)
        ids << Id(text);
    return ids;
}

} // namespace CommandArguments
