#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "map/google_map_windows.h"
#include "records/call/address.h"
#include "scenes/editor/address_hit_model.h"
#include "scenes/editor/address_search.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavlin {

class AddressHitCard;

// The call editor's result region: "검색 결과 닫기", one card per hit (its address, "여기",
// "선택" and, while open, its map) and "더 보기". All decisions are the AddressSearch's;
// this draws its hit model, card by card as rows come, change and go (a hit can hold a
// live map, so a hit is a card rather than a painted row). Hit maps are made when a hit
// opens and dropped when it closes.
class AddressSearchWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressSearchWidget)

public:
    AddressSearchWidget(AddressSearch *search, QString googleMapKey, QWidget *parent = nullptr);

    // The 512 x 300 map of a place that is set, with one marker named after the place.
    static WindowsMap *showStartMap(const Address &address, const QString &googleMapKey, QWidget *parent = nullptr);

    AddressSearch *search() const { return m_search; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *moreButton() const { return m_more; }
    AddressHitCard *card(int index) const;
    const AddressHitModel &model() const { return m_model; }

signals:
    // "검색 결과 닫기"
    void closeRequested();
    // From a mouse-down on a hit map to its mouse-up, so dragging the map does not scroll the form.
    void formScrollLocked(bool locked);

private:
    void insertCards(int first, int last);
    void removeCards(int first, int last);
    void showRows(int first, int last);
    void chainTabOrder();

    QPointer<AddressSearch> m_search;
    AddressHitModel m_model;
    QString m_googleMapKey;
    QVBoxLayout *m_list;
    QPushButton *m_close;
    QPushButton *m_more;
    std::vector<AddressHitCard *> m_cards;
};

// One hit in a card.
class AddressHitCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressHitCard)

public:
    AddressHitCard(AddressSearchWidget *owner, int index, QWidget *parent = nullptr);

    void showItem(const AddressItem &item, bool selected, const QString &googleMapKey);

    QLabel *text() const { return m_text; }
    QPushButton *hereButton() const { return m_here; }
    QPushButton *selectButton() const { return m_select; }
    WindowsMap *map() const { return m_map; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void openMap(const AddressItem &item, const QString &googleMapKey);
    void moveHere(WindowsMapController *controller, const LatLng &position);

    AddressSearchWidget *m_owner;
    int m_index;
    QLabel *m_text;
    QPushButton *m_here;
    QPushButton *m_select;
    QVBoxLayout *m_mapBox;
    WindowsMap *m_map = nullptr;
    std::shared_ptr<Marker> m_hereMarker;
};

} // namespace tavlin
