/*
 * Installs a Qt message handler that appends every message's text, whatever its type, to one
 * process-wide list, and reinstates the previous handler on destruction. The list is never cleared
 * here.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace ty3test {

/// Collects every log line while it lives.
class LogCapture {
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        lines().append(text);
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace ty3test
