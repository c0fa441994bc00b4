/*
 * Builds the application's style sheet as one text and sets it, with a palette, on the
 * QApplication. The text grows in a set order: fixed rules, rules generated from colour tables,
 * then the fragments read from the resources. Colours stay as $names until the last step, which
 * puts rgba() values into the whole text and so has to follow all the appending. Widgets pick
 * their rules by class, object name and property, and the two helpers at the end make a property
 * changed at run time take effect.
 */
#include "app/app_style.h"

#include "app/colors.h"
#include "records/call/dr_call_item.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace tavlin {

namespace {

// Writes a colour as a style sheet value, with alpha from 0 to 255 as Qt reads it:
// noticeFaceColor, 0xE6323232, becomes rgba(50, 50, 50, 230).
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

// Gives bare file names, without the path. Their order is also the order of the rules in the
// sheet, so renaming a fragment can change which of two equally specific rules wins.
QStringList styleFragmentNames()
{
    return QDir(QStringLiteral(":/styles")).entryList(QDir::Files, QDir::Name);
}

QString styleFragments()
{
    QString css;
    for (const QString &name : styleFragmentNames()) {
        QFile file(QStringLiteral(":/styles/") + name);
        // A fragment that can't be opened is left out and the others still load. The newline keeps
        // the end of one file apart from the start of the next.
        if (file.open(QIODevice::ReadOnly))
            css += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    return css;
}

QString appStyleSheet()
{
    // Qt style sheets write the :: of a namespace as --, so tavlin--AlertDialog matches the class
    // tavlin::AlertDialog. Bracketed selectors such as [accent="true"] compare a property's value
    // as text. Each $name used here needs an entry in the colour table below.
    QString css = QStringLiteral(R"(
#menuBar QPushButton { background: $lightBorder; color: $primaryText; font-size: 13px;
    border: 1px solid $border; border-radius: 10px; padding: 0 14px; }
#menuBar QPushButton:hover { border-color: $secondaryBorder; }
#menuBar QPushButton[current="true"] { background: $secondaryBorder; color: $lightText; }

tavlin--AlertDialog, tavlin--ChoiceDialog { background: $primaryBackground; border: 1px solid $border;
    border-radius: 8px; }
QTableView#choiceList { background: $primaryBackground; border: 1px solid $border; font-size: 13px;
    outline: 0; }
QTableView#choiceList::item:selected { background: $highlightRow; color: $primaryText; }
QTableView#choiceList QHeaderView::section { background: $grayBackground; border: none;
    border-bottom: 1px solid $border; font-weight: bold; color: $primaryText; padding: 4px; }
#alertTitle { font-size: 14px; font-weight: bold; color: $primaryText; }
#alertMessage { font-size: 14px; color: $primaryText; }
#dialogButton { font-size: 14px; color: $primaryText; border: none; padding: 6px 14px;
    background: transparent; }
#dialogButton[accent="true"] { color: $accentButtonText; }
#dialogButton:disabled { color: $grayText; }
#dialogButton:focus { background: $focusFace; border-radius: 6px; }

tavlin--WaitOverlay { background: $primaryBackground; border-radius: 8px; }
#waitText { font-size: 12px; font-weight: normal; color: $primaryText; }

#noticeBar { background: $noticeFace; color: $lightText; font-size: 14px; }

#callViewForm { background: $primaryBackground; }
#callViewForm QLineEdit, #callViewForm QPlainTextEdit { background: $primaryBackground; border: 1px solid $border;
    border-radius: 4px; font-size: 13px; }
#callViewForm QLineEdit { min-height: 26px; }
#callViewForm QLineEdit[readOnly="true"] { background: $lightGrayBackground; }
#callViewForm QLabel#rowLabel { font-size: 13px; font-weight: bold; color: $primaryText; }
#callViewForm QLabel#fieldLabel { font-size: 13px; color: $primaryText; }
QPushButton#callViewButton { background: $lightGrayBackground; border: 1px solid $border;
    border-radius: 4px; padding: 4px 8px; font-size: 13px; color: $primaryText; }
QPushButton#callViewButton:disabled { color: $grayText; }
QPushButton#callViewButton[face="register"] { background: $actionButtonFace; color: $lightText;
    border: none; font-size: 15px; font-weight: bold; }
QPushButton#callViewButton[face="pay"] { background: $doneButtonFace; color: $lightText; border: none; }
QPushButton#callViewButton[face="cancel"] { background: $cancelButtonFace; color: $lightText; border: none; }
#startBlock { background: $startPlace; border-radius: 6px; }
#viaBlock { background: $viaPlace; border-radius: 6px; }
#destBlock { background: $destPlace; border-radius: 6px; }
#differenceBadge { border-radius: 4px; padding: 2px 6px; font-weight: bold; background: $darkCircle; }
#differenceBadge[tone="missing"] { background: $badgeMissing; }
#differenceBadge[tone="over"] { background: $badgeOver; }
#policyLine, #mileageDesc { background: $lightGrayBackground; border: 1px solid $border; border-radius: 4px;
    padding: 4px; font-size: 12px; color: $primaryText; }
#paymentNote, #registrationNote { color: $redText; font-size: 13px; }
#charCounter[over="true"] { color: $redText; }
#branchMenu, #callerMenu { border: 1px solid $border; font-size: 13px; }
#overlayShade { background: rgba(0, 0, 0, 204); }
#overlayBox { background: $primaryBackground; border-radius: 8px; }
#overlayTitle { font-size: 15px; font-weight: bold; color: $primaryText; }
#overlayRule { color: $border; }
#historyList { background: $primaryBackground; }
#historyRow { border-bottom: 1px solid $border; }
#qvrPayment, #qvrColumn { background: $primaryBackground; }
#qvrAmount { font-size: 16px; font-weight: bold; color: $primaryText; padding: 6px 0; }
#qvrSectionTitle { font-size: 14px; font-weight: bold; color: $primaryText; }
#qvrWarning { color: $redText; font-size: 12px; }
#qvrRowLabel { min-width: 60px; color: $primaryText; }
QPushButton#qvrInstallment { min-height: 28px; padding: 0 10px; border-radius: 4px;
    border: 1px solid $border; background: $lightButtonFace; color: $primaryText; }
QPushButton#qvrInstallment[selected="true"] { background: $primaryButtonFace; border-color: $accentBorder;
    font-weight: bold; }
QLineEdit[cardBox="true"] { min-height: 30px; border: 1px solid $border; border-radius: 4px;
    padding: 0 6px; font-size: 14px; background: $primaryBackground; }
QLineEdit[pasteBox="true"], #drCallListBody QLineEdit[pasteBox="true"] { background: $pasteBox; }
QPushButton#qvrPay { min-height: 36px; border-radius: 4px; background: $primaryButtonFace;
    color: $primaryButtonText; font-weight: bold; font-size: 15px; }
QPushButton#qvrResolve { min-height: 32px; border-radius: 4px; background: $cancelButtonFace; color: $lightText; }
QPushButton#qvrCopyCard, QPushButton#qvrMemoCopy, QPushButton#qvrMemoSave {
    min-height: 28px; padding: 0 12px; border-radius: 4px; border: 1px solid $border;
    background: $lightButtonFace; color: $primaryText; }
#qvrMemo { border: 1px solid $border; border-radius: 4px; background: $primaryBackground; }

QScrollBar:vertical { background: $lightGrayBackground; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background: $lightGrayBackground; height: 12px; margin: 0; border: none; }
QScrollBar::handle { background: $grayText; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    // The call board's action buttons: one face each, paler while the button waits (the
    // rest of the board's look is in styles/drCallList.qss).
    const std::pair<const char *, QColor> actionFaces[] = {
        {"own", actionButtonFaceColor},       {"done", doneButtonFaceColor},
        {"cancel", cancelButtonFaceColor},    {"receipt", receiptButtonFaceColor},
        {"cmaner", cmanerButtonFaceColor},    {"icon", accentButtonTextColor},
    };
    // A button takes its face when its actionFace property equals one of these keys. For "done"
    // the loop writes rgba(67, 160, 71, 255) as the normal background and rgba(67, 160, 71, 110)
    // as the disabled one.
    for (const auto &[face, color] : actionFaces) {
        QColor waiting = color;
        waiting.setAlpha(110);
        // The three-argument arg() fills all places in one pass, the key going into both %1
        // places. $lightText is left for the replacement loop at the end.
        css += QStringLiteral("QPushButton[actionFace=\"%1\"] { background: %2; color: $lightText; border-radius: 4px;"
                              " padding: 0 8px; }\n"
                              "QPushButton[actionFace=\"%1\"]:disabled { background: %3; }\n")
                   .arg(QLatin1String(face), rgba(color), rgba(waiting));
    }
    // The selected call's badge takes its row's colour.
    for (int state = 0; state < 10; ++state)
        if (const auto argb = DrCallItem::stateColor(state))
            css += QStringLiteral("#drCallListStateBadge[callState=\"%1\"] { background: %2; }\n")
                       .arg(state)
                       .arg(rgba(QColor::fromRgba(*argb)));
    // Added after the rules above, so that a fragment wins a tie with them, and before the colour
    // replacement, since fragments use the same $names.
    css += styleFragments();
    // Replacement is a plain text search in table order, so a name that begins with another name
    // has to stand before the shorter one. With $border ahead of a name like $borderDark, the
    // longer one would end up as a colour followed by "Dark". None of the present names begins
    // with another.
    const std::pair<const char *, QColor> colors[] = {
        {"$lightBorder", lightBorderColor},
        {"$primaryText", primaryTextColor},
        {"$border", borderColor},
        {"$secondaryBorder", secondaryBorderdColor},
        {"$lightText", lightTextColor},
        {"$primaryBackground", primaryBackgroundColor},
        {"$accentButtonText", accentButtonTextColor},
        {"$focusFace", focusFaceColor},
        {"$noticeFace", noticeFaceColor},
        {"$grayBackground", grayBackgroundColor},
        {"$lightBackground", lightBackgroundColor},
        {"$primaryButtonFace", primaryButtonFaceColor},
        {"$primaryButtonText", primaryButtonTextColor},
        {"$grayText", grayTextColor},
        {"$redText", redTextColor},
        {"$lightButtonFace", lightButtonFaceColor},
        {"$doneButtonFace", doneButtonFaceColor},
        {"$staleFace", staleFaceColor},
        {"$searchButtonFace", searchButtonFaceColor},
        {"$newCallButtonFace", newCallButtonFaceColor},
        {"$seed", seedColor},
        {"$lightGrayBackground", lightGrayBackgroundColor},
        {"$selectedCallBorder", selectedCallBorderColor},
        {"$darkCircle", darkCircleColor},
        {"$accentSubTitleText", accentSubTitleTextColor},
        {"$actionButtonFace", actionButtonFaceColor},
        {"$cancelButtonFace", cancelButtonFaceColor},
        {"$startPlace", startPlaceColor},
        {"$viaPlace", viaPlaceColor},
        {"$destPlace", destPlaceColor},
        {"$badgeMissing", badgeMissingColor},
        {"$badgeOver", badgeOverColor},
        {"$accentBorder", accentBorderColor},
        {"$pasteBox", pasteBoxColor},
        {"$staffTagLightGreen", staffTagLightGreenColor},
        {"$staffTagYellow", staffTagYellowColor},
        {"$staffTagIndigo", staffTagIndigoColor},
        {"$staffTagDeepOrange", staffTagDeepOrangeColor},
        {"$highlightRow", highlightRowColor},
        {"$answeredSuggestionFace", answeredSuggestionFaceColor},
    };
    // $border, for one, turns into rgba(196, 196, 196, 255) in fixed, generated and fragment rules
    // alike. A $name with no entry in the table stays in the sheet unreplaced.
    for (const auto &[name, color] : colors)
        css.replace(QLatin1String(name), rgba(color));
    return css;
}

// Changes two roles in a copy of the current palette, so the other roles keep their values, then
// sets the sheet. The palette serves selections and links that no rule colours. Setting the sheet
// also restyles widgets that already exist, so a repeated call costs more the more widgets there
// are.
void applyAppStyle(QApplication &app)
{
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, seedColor);
    palette.setColor(QPalette::Link, seedColor);
    app.setPalette(palette);
    app.setStyleSheet(appStyleSheet());
}

// Qt matches property selectors when a widget is polished, not when setProperty() is called.
// Dropping the old styling and polishing again matches the rules against the present values, so
// call this after the property is set.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // An equal value stops here and saves the restyling, so callers may set the property on each
    // refresh. A property not set before reads as an invalid QVariant, which differs from any
    // valid value, so the first one goes through.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    repolish(widget);
}

} // namespace tavlin
