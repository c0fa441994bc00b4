#pragma once

#include <QObject>
#include <QString>

namespace tavlin {

// The one object a map page sees over its web channel. The page calls ready() once its
// side of the channel is up and post() for each of its messages; the app's messages
// reach the page through toPage().
class MapPageBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapPageBridge)

public:
    explicit MapPageBridge(QObject *parent = nullptr) : QObject(parent) {}

    bool isPageReady() const { return m_pageReady; }

    Q_INVOKABLE void ready();
    Q_INVOKABLE void post(const QString &message);

signals:
    void toPage(const QString &message);
    void pageReady();
    void pageMessage(const QString &message);

private:
    bool m_pageReady = false;
};

} // namespace tavlin
