#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the app's console lines (qDebug and friends) while it lives.
class ConsoleCapture final
{
public:
    ConsoleCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&ConsoleCapture::handler); }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    const QStringList &lines() const { return s_lines; }
    void clear() { s_lines.clear(); }
    // Lines that start with prefix, in order.
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : s_lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) { s_lines << msg; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
