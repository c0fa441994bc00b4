#pragma once

#include <QColor>

// The app's named colours (ARGB), shared by every screen.
namespace tavlin {

inline const QColor primaryBackgroundColor = QColor::fromRgba(0xFFFFFFFF);
inline const QColor lightBackgroundColor = QColor::fromRgba(0xFFFFFFFF);
inline const QColor lightBorderColor = QColor::fromRgba(0xFFFFFFFF);
inline const QColor lightButtonFaceColor = QColor::fromRgba(0xFFFFFFFF);
inline const QColor primaryTextColor = QColor::fromRgba(0xFF2A2A2A);
inline const QColor primaryButtonTextColor = QColor::fromRgba(0xFF1C1C1C);
inline const QColor primaryButtonFaceColor = QColor::fromRgba(0xFFF2C31F);
inline const QColor accentBorderColor = QColor::fromRgba(0xFFF2C31F);
inline const QColor accentButtonTextColor = QColor::fromRgba(0xFF448CFF);
inline const QColor accentSubTitleTextColor = QColor::fromRgba(0xFFD73615);
inline const QColor secondaryBorderdColor = QColor::fromRgba(0xFF6A5BE2);
inline const QColor lightTextColor = QColor::fromRgba(0xFFF0F0F0);
inline const QColor grayBackgroundColor = QColor::fromRgba(0xFFF0F0F0);
inline const QColor borderColor = QColor::fromRgba(0xFFC4C4C4);
inline const QColor darkCircleColor = QColor::fromRgba(0xFFD8D8D8);
inline const QColor cancelButtonFaceColor = QColor::fromRgba(0xFFE53935);
inline const QColor doneButtonFaceColor = QColor::fromRgba(0xFF43A047);
inline const QColor redTextColor = QColor::fromRgba(0xFFFF0000);
inline const QColor lightAccentBorderColor = QColor::fromRgba(0xFFD9F5F4);
inline const QColor lightGrayBackgroundColor = QColor::fromRgba(0xFFF4F6F6);
inline const QColor primaryIconColor = QColor::fromRgba(0xFF979797);
inline const QColor grayTextColor = QColor::fromRgba(0xFF979797);
// The theme's seed colour (deep purple): selection, links, the wait spinner.
inline const QColor seedColor = QColor::fromRgba(0xFF673AB7);
// The selected tab title (indigo accent).
inline const QColor indigoAccentColor = QColor::fromRgba(0xFF536DFE);
// A completed payment's badge (drawn at half opacity).
inline const QColor paymentDoneBadgeColor = QColor::fromRgba(0xFF69F0AE);
// A focused dialog button's face.
inline const QColor focusFaceColor = QColor::fromRgba(0xFFEEEEEE);
// The bottom notice's face.
inline const QColor noticeFaceColor = QColor::fromRgba(0xE6323232);

// The call board: its own action faces and the selected call's frame.
inline const QColor actionButtonFaceColor = QColor::fromRgba(0xFF5C6BC0);
inline const QColor receiptButtonFaceColor = QColor::fromRgba(0xFF78909C);
inline const QColor cmanerButtonFaceColor = QColor::fromRgba(0xFF7C4DFF);
inline const QColor searchButtonFaceColor = QColor::fromRgba(0xFF3F51B5);
inline const QColor newCallButtonFaceColor = QColor::fromRgba(0xFFFFC107);
inline const QColor staleFaceColor = QColor::fromRgba(0xFFFB8C00);
inline const QColor selectedCallBorderColor = QColor::fromRgba(0xFF03A9F4);

// The call editor: the kind of each place block and the difference badge's tints.
inline const QColor startPlaceColor = QColor::fromRgba(0xFFF3E5F5);
inline const QColor viaPlaceColor = QColor::fromRgba(0xFFE0F2F1);
inline const QColor destPlaceColor = QColor::fromRgba(0xFFF9FBE7);
inline const QColor badgeMissingColor = QColor::fromRgba(0xFFFFCDD2);
inline const QColor badgeOverColor = QColor::fromRgba(0xFFBBDEFB);
// The card payment panel's box that takes a pasted card number.
inline const QColor pasteBoxColor = QColor::fromRgba(0xFFC8E6C9);

// The staff cards' right tags: staff, call, settings and statistics rights.
inline const QColor staffTagLightGreenColor = QColor::fromRgba(0xFF8BC34A);
inline const QColor staffTagYellowColor = QColor::fromRgba(0xFFFFEB3B);
inline const QColor staffTagIndigoColor = QColor::fromRgba(0xFF3F51B5);
inline const QColor staffTagDeepOrangeColor = QColor::fromRgba(0xFFFF5722);

// The selected row of the management tables (customers, mileage ledger, notices): tinted blue.
inline const QColor highlightRowColor = QColor::fromRgba(0xFFBBDEFB);
// An answered report's card on the suggestion screen: the standard blue at alpha 16.
inline const QColor answeredSuggestionFaceColor = QColor::fromRgba(0x102196F3);

} // namespace tavlin
