#pragma once

#include "core/home/data_home.h"
#include "core/net/server_commands.h"
#include "core/net/server_transport.h"

#include <QUrl>

namespace tavlin {

// Commands that need no screen: the last write of a chain whose screen has ended.
class DetachedCommands final : public ServerCommands
{
protected:
    void requestToServer(bool, const QString &command, const json::JsonOut &body,
                         ReplyCallback callback) override
    {
        DataHome::transport().postCommand(
            QUrl(DataHome::commandUrl(command)),
            QByteArray::fromStdString(json::dump(body)), std::move(callback));
    }
};

} // namespace tavlin
