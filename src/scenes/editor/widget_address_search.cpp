/*
 * Draws the hits of an address search as a column of cards between a close button and a button for
 * more. When the search reports a change, the hit model follows it, and the model's row signals
 * insert, remove or redraw cards, so m_cards has to match the model row for row. Input goes the
 * other way: a card hands its index to the search and is redrawn from the model. An open hit
 * carries a live map with its own controller, and both go when the hit closes.
 */
#include "scenes/editor/widget_address_search.h"

#include "core/home/data_home.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/colors.h"

namespace tavlin {

namespace {

constexpr int kMapZoom = 18;
constexpr int kMapMinZoom = 4;
constexpr int kMapMaxZoom = 30;
constexpr int kMapHeight = 300;
constexpr int kStartMapWidth = 512;

LatLng positionOf(const Address &address)
{
    return LatLng{address.latitude, address.longitude};
}

// A controller for a map of one place, with a marker at the place once the map is up.
WindowsMapController *placeController(const Address &address, const QString &googleMapKey)
{
    // The controller starts without a parent; placeMap() gives it one, so the two helpers are used
    // as a pair.
    auto *controller = new WindowsMapController;
    controller->initMap();
    controller->setApiKey(googleMapKey);
    controller->setOffline(DataHome::config().mapOffline);
    // The callback holds a shared reference, which keeps the marker alive until the map is up.
    const auto marker = std::make_shared<Marker>(positionOf(address), QString::fromStdString(address.keyword));
    controller->setOnMapInitialed([controller, marker] { controller->addMarker(marker); });
    return controller;
}

WindowsMap *placeMap(WindowsMapController *controller, const Address &address, QWidget *parent)
{
    auto *map = new WindowsMap(controller, MapPageOptions{kMapZoom, positionOf(address), kMapMinZoom, kMapMaxZoom},
                               parent);
    // With the map as its parent, the controller is deleted along with the map.
    controller->setParent(map);
    return map;
}

QPushButton *smallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(45, 26);
    return button;
}

} // namespace

// The search must not be null here, as it is connected and followed at once. Later uses go through
// the QPointer, which turns null if the search is destroyed first.
AddressSearchWidget::AddressSearchWidget(AddressSearch *search, QString googleMapKey, QWidget *parent)
    : QWidget(parent), m_search(search), m_googleMapKey(std::move(googleMapKey))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_close = new QPushButton(QStringLiteral("검색 결과 닫기"), this);
    connect(m_close, &QPushButton::clicked, this, &AddressSearchWidget::closeRequested);
    layout->addWidget(m_close);
    m_list = new QVBoxLayout;
    m_list->setSpacing(4);
    layout->addLayout(m_list);
    m_more = new QPushButton(QStringLiteral("더 보기"), this);
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_search)
            m_search->onNextPressed();
    });
    layout->addWidget(m_more);

    // The model is connected before the first follow() below, so hits the search already holds get
    // their cards through the same path as later ones.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertCards(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { removeCards(first, last); });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { showRows(from.row(), to.row()); });
    connect(search, &AddressSearch::changed, this, [this] {
        if (m_search)
            m_model.follow(*m_search);
        m_more->setVisible(m_search && m_search->hasMoreResults());
    });
    m_model.follow(*search);
    m_more->setVisible(search->hasMoreResults());
}

// Gives null for a negative index or one past the last card.
AddressHitCard *AddressSearchWidget::card(int index) const
{
    return index >= 0 && size_t(index) < m_cards.size() ? m_cards[size_t(index)] : nullptr;
}

// Hits are keyed by their place, so rows come and go at the end of the list.
void AddressSearchWidget::insertCards(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        // The card keeps this index for life and hands it to the search. A row inserted or removed
        // in the middle would leave the cards behind it pointing at the wrong hits.
        auto *card = new AddressHitCard(this, i, this);
        m_list->insertWidget(i, card);
        m_cards.insert(m_cards.begin() + i, card);
    }
    // New cards are blank until this fills them from the model.
    showRows(first, last);
    chainTabOrder();
}

// Cards made later would sit at the end of the window's Tab order, past the whole form:
// Tab goes from "검색 결과 닫기" through each hit's buttons to "더 보기", as they are drawn.
void AddressSearchWidget::chainTabOrder()
{
    // With two hits the chain is close, here 0, select 0, here 1, select 1, more. With none it
    // runs straight from close to more.
    QWidget *previous = m_close;
    for (AddressHitCard *card : m_cards) {
        QWidget::setTabOrder(previous, card->hereButton());
        QWidget::setTabOrder(card->hereButton(), card->selectButton());
        previous = card->selectButton();
    }
    QWidget::setTabOrder(previous, m_more);
}

void AddressSearchWidget::removeCards(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        // The card disappears at once but is deleted later, because it may still be inside its own
        // mouse handler, which uses the card again after calling the search.
        m_cards[size_t(i)]->hide();
        m_cards[size_t(i)]->deleteLater();
    }
    // last is inclusive while erase() wants an end past it: rows 2 to 4 erase the range from 2 up
    // to, not including, 5.
    m_cards.erase(m_cards.begin() + first, m_cards.begin() + last + 1);
}

void AddressSearchWidget::showRows(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        const AddressHitRow &row = m_model.rowAt(i);
        m_cards[size_t(i)]->showItem(row.item, row.selected, m_googleMapKey);
    }
}

// Static, so a map can be made without a result widget; the key therefore comes in as an argument
// and the given parent owns the map.
WindowsMap *AddressSearchWidget::showStartMap(const Address &address, const QString &googleMapKey, QWidget *parent)
{
    WindowsMap *map = placeMap(placeController(address, googleMapKey), address, parent);
    // As wide as the slot allows, up to the map's own width: it never widens the editor.
    map->setFixedHeight(kMapHeight);
    map->setMinimumWidth(0);
    map->setMaximumWidth(kStartMapWidth);
    map->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return map;
}

AddressHitCard::AddressHitCard(AddressSearchWidget *owner, int index, QWidget *parent)
    : QFrame(parent), m_owner(owner), m_index(index)
{
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    auto *row = new QHBoxLayout;
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_here = smallButton(QStringLiteral("여기"), this);
    m_select = smallButton(QStringLiteral("선택"), this);
    row->addWidget(m_text, 1);
    row->addWidget(m_here);
    row->addWidget(m_select);
    layout->addLayout(row);
    m_mapBox = new QVBoxLayout;
    layout->addLayout(m_mapBox);

    connect(m_select, &QPushButton::clicked, this, [this] {
        if (AddressSearch *search = m_owner->search())
            search->onSelectPressed(m_index);
    });
    connect(m_here, &QPushButton::clicked, this, [this] {
        if (AddressSearch *search = m_owner->search())
            search->onSelectHerePressed(m_index);
    });
}

void AddressHitCard::mousePressEvent(QMouseEvent *event)
{
    AddressSearch *search = m_owner->search();
    // The map is a direct child of the card, so its geometry and the event position share the
    // card's coordinates. Presses the map ignores travel up to the card, and without this test
    // they would toggle the hit.
    if (search && event->button() == Qt::LeftButton && !(m_map && m_map->geometry().contains(event->position().toPoint())))
        search->toggleAddressItem(m_index);
    QFrame::mousePressEvent(event);
}

// Runs when the card is made and again on each change of its row, so it has to bear repetition.
// The map is touched only when mapOpen differs from what is there: a hit that stays open keeps its
// map, with its view and marker.
void AddressHitCard::showItem(const AddressItem &item, bool selected, const QString &googleMapKey)
{
    m_text->setText(QString::fromStdString(item.address.toString()));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, selected ? accentButtonTextColor : primaryTextColor);
    m_text->setPalette(palette);
    m_here->setVisible(item.hereVisible);

    if (item.mapOpen && !m_map) {
        openMap(item, googleMapKey);
    } else if (!item.mapOpen && m_map) {
        m_map->hide();
        m_map->deleteLater();
        // Cleared right away although the map is deleted later, so moveHere() can tell that events
        // still arriving come from a closed map.
        m_map = nullptr;
        m_hereMarker.reset();
    }
}

void AddressHitCard::openMap(const AddressItem &item, const QString &googleMapKey)
{
    WindowsMapController *controller = placeController(item.address, googleMapKey);
    // The controller is captured so that moveHere() can compare it with the current map's: after
    // closing and reopening, an event from the old map no longer matches.
    controller->setOnCenterChanged([this, controller](const LatLng &position) { moveHere(controller, position); });
    controller->setOnMouseDown([this](const LatLng &) { emit m_owner->formScrollLocked(true); });
    controller->setOnMouseUp([this](const LatLng &) { emit m_owner->formScrollLocked(false); });
    m_map = placeMap(controller, item.address, this);
    m_map->setFixedHeight(kMapHeight);
    // Child widgets inherit the card's pointing hand, so the map sets its own cursor.
    m_map->setCursor(Qt::ArrowCursor);
    m_mapBox->addWidget(m_map);
}

void AddressHitCard::moveHere(WindowsMapController *controller, const LatLng &position)
{
    // A closed map may still deliver a last event before it is gone.
    if (!m_map || m_map->controller() != controller || !m_owner->search())
        return;
    // Each move replaces the marker, so the map shows one "여기" at a time; on the first move there
    // is none to remove.
    if (m_hereMarker)
        controller->removeMarker(m_hereMarker);
    m_hereMarker = std::make_shared<Marker>(position, QStringLiteral("여기"),
                                            MarkerLabel{QStringLiteral("여기"), Qt::white, 13, 500});
    controller->addMarker(m_hereMarker);
    // Called last, because the search may answer with a change that closes this map and resets the
    // marker.
    m_owner->search()->onCenterChanged(m_index, position);
}

} // namespace tavlin
