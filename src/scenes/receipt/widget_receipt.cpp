/*
 * Shows a receipt as a grid of labels above buttons for saving, copying and mailing it, and turns
 * that grid into a PNG when the controller asks. The controller owns the rows and the address; the
 * view creates it first, builds the labels from its rows, connects the signals both ways and only
 * then starts it. Later changes come back through redraw, which rewrites the values and enables
 * the buttons by the sign-in state. File dialog, clipboard and upload sit behind a ReceiptDesk, so
 * another one can be passed in.
 */
#include "scenes/receipt/widget_receipt.h"

#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

namespace {

constexpr int kLabelWidth = 100;
constexpr int kRowHeight = 30;
constexpr int kTallRowHeight = 45;
constexpr int kBottomGap = 5;

} // namespace

QString QtReceiptDesk::askSavePath(const QString &title, const QString &proposedName)
{
    // The dialog starts in the home folder with the proposed name filled in. Qt returns an empty
    // string when the user cancels.
    return QFileDialog::getSaveFileName(m_dialogParent, title, QDir::home().filePath(proposedName));
}

void QtReceiptDesk::putPngOnClipboard(const QByteArray &png)
{
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the mime object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void QtReceiptDesk::upload(const QString &path, const QString &uploadName, Callback<QString> done)
{
    uploadReceiptFile(path, uploadName, [done = std::move(done)](QString reply) { done(std::move(reply)); });
}

ReceiptView::ReceiptView(ScreenHost &host, PaymentResult payment, int idcustomer, QWidget *parent,
                         std::shared_ptr<ReceiptDesk> desk)
    : QWidget(parent), m_host(std::make_unique<ChildHost>(host, this)),
      m_desk(desk ? std::move(desk) : std::make_shared<QtReceiptDesk>(this))
{
    qDebug().noquote() << "=======ReceiptViewState - initState";
    setObjectName(QStringLiteral("receiptView"));
    setAttribute(Qt::WA_StyledBackground);
    m_controller = new ReceiptController(*m_host, *m_desk, std::move(payment), this);
    m_controller->setIdcustomer(idcustomer);
    // The controller gets the picture through this function, which keeps the widgets on this side.
    // It captures this, which holds as the controller is a child of the view.
    m_controller->setCapture([this] { return capture(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    // Needs the controller, because the grid is laid out from its rows.
    buildArea();
    column->addWidget(m_area, 0, Qt::AlignHCenter);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("receiptDivider"));
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *fileRow = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("파일로 저장"), this);
    auto *copy = new QPushButton(QStringLiteral("클립보드에 복사"), this);
    fileRow->addWidget(save, 1);
    fileRow->addWidget(copy, 1);
    column->addLayout(fileRow);

    auto *mailRow = new QHBoxLayout;
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("receiptEmail"));
    m_email->setPlaceholderText(QStringLiteral("이메일 입력"));
    m_email->setAlignment(Qt::AlignCenter);
    auto *send = new QPushButton(QStringLiteral("이메일 발송"), this);
    mailRow->addWidget(m_email, 1);
    mailRow->addWidget(send);
    column->addLayout(mailRow);

    for (QPushButton *button : {save, copy, send}) {
        button->setObjectName(QStringLiteral("receiptButton"));
        // In a dialog, an auto-default button would react to Enter pressed in the address field,
        // which already has its own handler below.
        button->setAutoDefault(false);
        m_buttons.push_back(button);
    }
    connect(save, &QPushButton::clicked, m_controller, &ReceiptController::saveToFileSelected);
    connect(copy, &QPushButton::clicked, m_controller, &ReceiptController::copyToClipboardSelected);
    connect(send, &QPushButton::clicked, m_controller, &ReceiptController::sendEmailSelected);
    connect(m_email, &QLineEdit::textChanged, m_controller, &ReceiptController::setEmailText);
    // redraw disables the buttons when nobody is signed in, but the address field stays usable, so
    // Enter has to check the sign-in itself.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (m_host->signedInState().isSignedIn)
            m_controller->sendEmailSelected();
    });
    connect(m_controller, &ReceiptController::changed, this, &ReceiptView::redraw);
    // A loaded address goes into the field, whose textChanged hands it back to the controller, so
    // both hold the same text.
    connect(m_controller, &ReceiptController::emailLoaded, m_email, &QLineEdit::setText);
    connect(&dataHomeEvents(), &DataHomeEvents::signedInStaffChanged, this, &ReceiptView::redraw);
    // Fills the value labels, which buildArea leaves empty, and sets the buttons before the first
    // signal arrives.
    redraw();
    setFocusProxy(m_email);
    // Comes last, so that signals emitted while starting already find their slots connected.
    m_controller->start();
}

ReceiptView::~ReceiptView()
{
    qDebug().noquote() << "=======ReceiptViewState - dispose";
}

void ReceiptView::buildArea()
{
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("receiptArea"));
    m_area->setAttribute(Qt::WA_StyledBackground);
    m_area->setFixedWidth(kAreaWidth);
    auto *grid = new QGridLayout(m_area);
    grid->setContentsMargins(0, 0, 0, kBottomGap);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, kLabelWidth);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const ReceiptRow &row : m_controller->rows()) {
        if (row.kind == ReceiptRow::Kind::head) {
            auto *head = new QLabel(row.label, m_area);
            head->setObjectName(QStringLiteral("receiptHead"));
            head->setAlignment(Qt::AlignCenter);
            head->setFixedHeight(kRowHeight);
            grid->addWidget(head, r++, 0, 1, 2);
            // A heading has no value label, but it still takes a place in m_values so that index i
            // means the same row here and in the controller's rows. With a heading first,
            // m_values[0] is null and m_values[1] belongs to the first row below it.
            m_values.push_back(nullptr);
            continue;
        }
        const int height = row.kind == ReceiptRow::Kind::tall ? kTallRowHeight : kRowHeight;
        auto *label = new QLabel(row.label, m_area);
        label->setObjectName(QStringLiteral("receiptLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(kLabelWidth, height);
        auto *value = new QLabel(m_area);
        value->setObjectName(QStringLiteral("receiptValue"));
        value->setFixedHeight(height);
        // Only tall rows wrap their text; in the others the value stays on one line.
        value->setWordWrap(row.kind == ReceiptRow::Kind::tall);
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(label, r, 0);
        grid->addWidget(value, r++, 1);
        m_values.push_back(value);
    }
}

void ReceiptView::redraw()
{
    const std::vector<ReceiptRow> rows = m_controller->rows();
    // Only texts change here. The number, order and kinds of the rows are fixed when buildArea
    // runs, so the controller must keep them the same for the life of the view.
    for (size_t i = 0; i < rows.size() && i < m_values.size(); ++i)
        if (m_values[i])
            m_values[i]->setText(rows[i].value);
    for (QPushButton *button : m_buttons)
        button->setEnabled(m_host->signedInState().isSignedIn);
}

// Renders the receipt area alone, without the buttons and the address, and reports a failure as a
// value for the caller to check.
Expected<QByteArray> ReceiptView::capture()
{
    // Style and layout may still be pending after a text change or before the first showing. They
    // are settled first, so the picture gets the final fonts and positions.
    m_area->ensurePolished();
    if (QLayout *layout = m_area->layout())
        layout->activate();
    // A widget that is not visible may never have been given a size by its parent's layout, so it
    // takes the one its own contents ask for.
    if (!m_area->isVisible())
        m_area->adjustSize();
    const QSize size = m_area->size();
    if (size.isEmpty())
        return Expected<QByteArray>::failure("the receipt area has no size");
    QImage image(qRound(size.width() * kCaptureScale), qRound(size.height() * kCaptureScale), QImage::Format_ARGB32);
    // With this ratio the painter works in widget units and text is drawn at the higher
    // resolution. An area 350 wide fills an image 525 pixels wide; without the ratio it would
    // cover only the upper left part.
    image.setDevicePixelRatio(kCaptureScale);
    // A new QImage holds undefined pixels, and whatever the area leaves unpainted would show them.
    image.fill(Qt::white);
    m_area->render(&image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return Expected<QByteArray>::failure("PNG encoding failed");
    return png;
}

} // namespace tavlin
