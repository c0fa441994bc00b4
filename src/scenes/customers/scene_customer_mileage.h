#pragma once

#include "app/kit/page_title_bar.h"
#include "app/screen_base/scene_common.h"
#include "core/customers/customer_mileage_controller.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <array>
#include <memory>

namespace tavlin {

// "/CustomerMileage": one customer's mileage ledger, opened over the customer screen and
// popped with the balance (nothing while no reply has told it).
class CustomerMileageScene final : public MyScene
{
public:
    CustomerMileageScene(SceneId sceneId, const SceneArguments &arguments)
        : MyScene(sceneId), idcustomer(arguments.idcustomer.value_or(0))
    {
    }
    MySceneState *createState() const override;

    const int idcustomer;
};

// Draws the ledger page without the menu bar: the title bar, the three amount fields with
// their buttons, the ledger table. The focus starts in "지급할 마일리지"; Enter in an amount
// field presses its own button.
class CustomerMileageSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerMileageSceneState)

public:
    CustomerMileageSceneState() = default;

    CustomerMileageController &controller() { return *m_controller; }
    QLineEdit *amountField(MileageField field) const { return m_fields[size_t(field)]; }
    QPushButton *amountButton(MileageField field) const { return m_buttons[size_t(field)]; }
    QTableView *table() const { return m_table; }
    PageTitleBar *titleBar() const { return m_titleBar; }
    // The back and close buttons: pops the page with the balance.
    void leave();

protected:
    void onInitState() override;
    bool hasMenuBar() const override { return false; }
    void build() override;
    QWidget *buildBody() override;

private:
    QWidget *buildAmount(QWidget *parent, MileageField field, const QString &buttonText);
    void press(MileageField field);

    std::unique_ptr<CustomerMileageController> m_controller;
    QPointer<PageTitleBar> m_titleBar;
    std::array<QPointer<QLineEdit>, 3> m_fields;
    std::array<QPointer<QPushButton>, 3> m_buttons;
    QPointer<QTableView> m_table;
};

} // namespace tavlin
