#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include "core/editor/call_view_layout.h"
#include "scenes/editor/address_search.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavlin {

class AddressSearchWidget;
class RadioGroup;
class ScreenHost;
class WindowsMap;

namespace call_editor {
class DrCallViewController;
}

// The call editor panel of one board tab: one scrolling form of rows over the editor's
// controller, with the call history and the card payment laid over it. The panel keeps no
// call data of its own: it forwards each action to the controller and redraws from it on
// changed(). What it does hold (the open result region, the open place maps, the overlays)
// lives as long as the panel, so a hidden tab loses nothing.
class DrCallView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallView)

public:
    // One place's widgets: search, name ("앱표시"), address line and its map.
    struct Slot
    {
        QWidget *box = nullptr; // the rows and the map
        QLineEdit *search = nullptr;
        QLineEdit *keyword = nullptr;
        QLineEdit *addressLine = nullptr;
        QPushButton *mapButton = nullptr;
        QVBoxLayout *mapBox = nullptr;
        QPointer<WindowsMap> map;
        std::optional<Address> mapAddress; // the place the open map shows
    };

    // `host`: the editor tab's host, which opens the payment view (none in widget tests); it
    // outlives the panel.
    DrCallView(call_editor::DrCallViewController &controller, AddressSearchServices searchServices,
               ScreenHost *host = nullptr, QWidget *parent = nullptr);
    ~DrCallView() override;

    call_editor::DrCallViewController &controller() const { return m_controller; }
    AddressSearch &addressSearch() const { return *m_search; }
    // What the panel shows now.
    call_editor::CallViewRows rows() const { return m_rows; }
    bool searchPanelVisible() const { return m_searchPanelVisible; }
    const Slot &slot(int place) const { return m_slots[size_t(place)]; }
    QLineEdit *amountField(int index) const { return m_amounts[size_t(index)]; }
    QLineEdit *phoneField() const { return m_cid; }
    QLineEdit *phone2Field() const { return m_cid2; }
    bool paymentOverlayShown() const;
    // The payment box's height as the card amount asks for it (620 or 740).
    int paymentBoxHeight() const { return m_paymentBoxHeight; }
    // The form never scrolls sideways: the editor asks for the width of its widest row.
    QSize minimumSizeHint() const override;

signals:
    // "먼저 검색하세요." and other alerts of the panel itself.
    void alertRequested(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Building (widget_call_view.cpp).
    QWidget *buildForm();
    QWidget *labelled(const QString &label, QWidget *content, QWidget *left = nullptr);
    QWidget *buildCallTypeRow();
    QWidget *buildBranchRow();
    QWidget *buildCustomerRow();
    QWidget *buildPrivateNoteRow();
    QWidget *buildPlaces();
    QWidget *buildSlot(int place);
    QWidget *buildPayTypeRow();
    QWidget *buildTotalRow();
    QWidget *buildPartsRow();
    QWidget *buildMileageRow();
    QWidget *buildNotes();
    QWidget *buildButtons();
    QLineEdit *amountEdit(int index, const QString &hint);
    QPushButton *button(const QString &text, const char *face = nullptr);

    // Following the controller (widget_call_view_follow.cpp).
    void follow();
    void followPlaces();
    void followMenus();
    void followAmounts();
    void setPaid(bool paid);
    call_editor::CallViewSituation situation() const;

    // Fields and keys (widget_call_view_fields.cpp).
    void wireFields();
    void wireSlot(int place);
    bool amountEvent(int index, QEvent *event);
    bool phoneEvent(QObject *watched, QEvent *event);
    void onAddressLineEdited(int place, const QString &text);
    void onAddressChosen(const AddressChoice &choice);
    void toggleSlotMap(int place);
    void closeSlotMap(int place);
    void onSearchFocus(int place);

    // Overlays (widget_call_view_overlays.cpp).
    void buildOverlays();
    void followHistory();
    void followPayment();
    // The overlay's X or the payment view's own close control.
    // Enter's move: the next editable field in the Tab order inside the editor.
    void focusNextField(QWidget *from);
    bool isField(const QWidget *w) const;
    // A slot's search field takes the focus without opening the result region.
    void focusQuietly(QLineEdit *search);
    // Moves the focus to the next (or previous) Tab stop inside the overlay, around its ends.
    bool focusInOverlay(QWidget *overlay, bool next);
    void closePaymentOverlay();
    void placeOverlays();

    call_editor::DrCallViewController &m_controller;
    ScreenHost *m_host;
    AddressSearch *m_search;
    bool m_searchPanelVisible = false;
    call_editor::CallViewRows m_rows;
    bool m_following = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_callTypeRow = nullptr;
    RadioGroup *m_callTypes = nullptr;
    QWidget *m_branchRow = nullptr;
    QLineEdit *m_branch = nullptr;
    QLineEdit *m_branchSearch = nullptr;
    QListWidget *m_branchMenu = nullptr;
    QWidget *m_customerRow = nullptr;
    QLineEdit *m_cid = nullptr;
    QLineEdit *m_cid2 = nullptr;
    QPushButton *m_recentCallers = nullptr;
    QPushButton *m_history = nullptr;
    QPushButton *m_memoToggle = nullptr;
    QListWidget *m_callerMenu = nullptr;
    QWidget *m_privateNoteRow = nullptr;
    QPlainTextEdit *m_privateNote = nullptr;
    QWidget *m_placesBox = nullptr;
    QWidget *m_startBlock = nullptr;
    QWidget *m_viaBlock = nullptr;
    QWidget *m_destBlock = nullptr;
    QPushButton *m_viaPlus = nullptr;
    QPushButton *m_viaDelete = nullptr;
    std::array<Slot, 5> m_slots;
    QWidget *m_resultsRow = nullptr;
    AddressSearchWidget *m_results = nullptr;
    QWidget *m_fareBox = nullptr;
    RadioGroup *m_payTypes = nullptr;
    std::array<QLineEdit *, 6> m_amounts{};
    QLabel *m_badge = nullptr;
    QLineEdit *m_distance = nullptr;
    QCheckBox *m_premium = nullptr;
    QPushButton *m_pay = nullptr;
    QLabel *m_mileageDesc = nullptr;
    QLabel *m_policy = nullptr;
    QLabel *m_earlierPayment = nullptr;
    QWidget *m_paidRow = nullptr;
    QLabel *m_paidText = nullptr;
    QPushButton *m_cancelPayment = nullptr;
    QPlainTextEdit *m_memo1 = nullptr;
    QLineEdit *m_memo2 = nullptr;
    QLabel *m_registrationNote = nullptr;
    QWidget *m_registerRow = nullptr;
    std::array<QPushButton *, 3> m_register{};
    QPushButton *m_modify = nullptr;

    QWidget *m_historyOverlay = nullptr;
    QWidget *m_historyBox = nullptr;
    QVBoxLayout *m_historyList = nullptr;
    int m_historyShownFor = -1; // rows drawn for this many history entries
    QWidget *m_paymentOverlay = nullptr;
    QWidget *m_paymentBox = nullptr;
    int m_paymentBoxHeight = 0;
    QVBoxLayout *m_paymentBody = nullptr;
    QPointer<QWidget> m_paymentView;
};

} // namespace tavlin
