#include "demo_store.h"

#include "standin_address_search.h"

namespace tavlin::standin {

namespace {

// The app compares its build number with this text; the demo serves the one of this build.
constexpr auto kVersionText = TAVLIN_DEMO_BUILD_NUMBER "\n";

} // namespace

DemoStore::DemoStore(std::string fieldKey) : m_fieldKey(std::move(fieldKey)) {}

void DemoStore::install(StandinServer &server)
{
    installUpdateServer(server);
    installAddressSearch(server);
}

void DemoStore::installUpdateServer(StandinServer &server)
{
    server.onPath("/notice.txt", [](const Request &) {
        return Reply::make(200, "타블린 데모 서버입니다. 모든 자료는 연습용입니다.\n", "text/plain; charset=UTF-8");
    });
    server.onPath("/dn/tavlin_ver.txt", [](const Request &) { return Reply::make(200, kVersionText, "text/plain"); });
}

} // namespace tavlin::standin
