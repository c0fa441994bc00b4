#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "records/json_rules.h"
#include "records/call/call_customer.h"
#include "records/call/dr_call.h"

namespace tavlin {

// One call-editor tab of the board: its id, its title, the call the editor was given
// (none for a new call or a take-in) and the take-in data.
struct CallTab final
{
    int id = 0;
    QString title;
    std::shared_ptr<const DrCall> call;
    std::optional<json::JsonOut> importData;
};

// The board's editor tabs: numbering, titles, the saved calls open in an editor
// (openCallMap), closing, and what a save reported by an editor sets off.
class DrCallTabs final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallTabs)

public:
    using QObject::QObject;

    const std::vector<CallTab> &callTabs() const { return m_tabs; }
    int tabCounter() const { return m_tabCounter; }
    const std::map<int, std::shared_ptr<const DrCall>> &openCallMap() const { return m_openCallMap; }
    bool isOpen(int iddrcall) const { return m_openCallMap.count(iddrcall) > 0; }

    // Returns the new tab's id.
    int addCallView(bool fromCallCustomer, std::shared_ptr<const DrCall> call,
                    std::optional<json::JsonOut> importData = std::nullopt);
    void removeCallView(int tabId, std::shared_ptr<const DrCall> call = nullptr);
    // The tab's close button: refused while a card payment is not yet applied; asked first
    // (the question names them) while its editor, `keeper`, sent registrations the desk
    // still does not know the outcome of.
    enum class Close { closed, refused, ask };
    Close closeRequested(int tabId, quint64 keeper = 0);
    // "접수": a tab for a new call.
    int onRegisterSelect();
    // An app-caller chip: a new call from the caller's phone and place.
    int onCallCustomerSelected(const CallCustomer &caller);
    // The editor saved; autoSearch is the board's auto refresh.
    void onCallRegister(int tabId, std::shared_ptr<const DrCall> call, bool autoSearch);
    void onCallModify(int tabId, std::shared_ptr<const DrCall> call, bool autoSearch);

    static QString title(int tabId, bool fromCallCustomer, const DrCall *call, const json::JsonOut *importData);

signals:
    void tabsChanged();
    // The board's search is due (a save with auto refresh off).
    void searchDue();
    // A saved change: the call is to be fetched again.
    void refetchDue(int iddrcall);

private:
    std::vector<CallTab> m_tabs;
    int m_tabCounter = 0;
    std::map<int, std::shared_ptr<const DrCall>> m_openCallMap;
};

} // namespace tavlin
