#pragma once

#include "app/kit/branch_picker_widget.h"
#include "app/screen_base/scene_common.h"
#include "core/customers/man_customer_controller.h"
#include "scenes/customers/man_customer_parts.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace tavlin {

// "/ManCustomer": the customers of one branch by name or phone, with the edit and push
// panels above the table. From the menu it opens empty; from the board with the call's
// branch and phone, searching at once.
class ManCustomerScene final : public MyScene
{
public:
    ManCustomerScene(SceneId sceneId, const SceneArguments &arguments)
        : MyScene(sceneId), idbranch(arguments.idbranch.value_or(0)),
          telno(arguments.telno.value_or(QString()))
    {
    }
    MySceneState *createState() const override;

    const int idbranch;
    const QString telno;
};

// Draws ManCustomerController and forwards presses to it. The focus starts in the keyword
// field, whose Enter searches; the panels' Enter roads are theirs (man_customer_parts.h).
class ManCustomerSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManCustomerSceneState)

public:
    ManCustomerSceneState();

    ManCustomerController &controller() { return m_controller; }
    BranchPickerWidget *picker() const { return m_picker; }
    QLineEdit *keyword() const { return m_keyword; }
    QPushButton *searchButton() const { return m_search; }
    CustomerEditPanel *editPanel() const { return m_editPanel; }
    CustomerPushPanel *pushPanel() const { return m_pushPanel; }
    QTableView *table() const { return m_table; }
    // The buttons of the row listing idcustomer; nullptr for none.
    CustomerRowButtons *rowButtons(int idcustomer) const;

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    void redraw();
    void placeRowButtons();
    QWidget *fieldOf(CustomerField field) const;

    ManCustomerController m_controller{*this};
    QPointer<BranchPickerWidget> m_picker;
    QPointer<QLineEdit> m_keyword;
    QPointer<QPushButton> m_search;
    QPointer<CustomerEditPanel> m_editPanel;
    QPointer<CustomerPushPanel> m_pushPanel;
    QPointer<QTableView> m_table;
};

} // namespace tavlin
