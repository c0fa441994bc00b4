'use strict';
// The page side of the app's map view. The app and the page exchange JSON messages
// {eventType, data} over the web channel object "tavlinMap". The map is created once the
// app has asked for it ("initMap") and the map script has called window.initMap.
(function () {
  let bridge = null;
  let appAskedInit = false;
  let scriptLoaded = false;
  let map = null;
  const waiting = [];        // app messages that came before the map
  const markers = new Map(); // id -> function removing the marker

  function post(eventType, data) {
    if (bridge)
      bridge.post(JSON.stringify({ eventType: eventType, data: data || {} }));
  }

  function isNumber(v) { return typeof v === 'number' && Number.isFinite(v); }
  function isPosition(p) { return p !== null && typeof p === 'object' && isNumber(p.lat) && isNumber(p.lng); }

  function readOptions() {
    const el = document.getElementById('map-data');
    const int = (name, fallback) => {
      const v = parseInt(el.getAttribute('data-' + name), 10);
      return Number.isFinite(v) ? v : fallback;
    };
    let center = { lat: 0, lng: 0 };
    try {
      const c = JSON.parse(el.getAttribute('data-center'));
      if (isPosition(c))
        center = { lat: c.lat, lng: c.lng };
    } catch (e) { /* keep the default centre */ }
    return {
      zoom: int('zoom', 18), center: center, minZoom: int('minzoom', 4), maxZoom: int('maxzoom', 30),
      disableDoubleClickZoom: el.getAttribute('data-disabledoublecliczoom') === 'true',
    };
  }

  // At most one message per interval while the map is dragged, and always the last one.
  function throttle(fn, ms) {
    let last = 0;
    let timer = null;
    let latest;
    return function (value) {
      latest = value;
      if (timer !== null)
        return;
      const wait = last + ms - Date.now();
      if (wait <= 0) {
        last = Date.now();
        fn(latest);
      } else {
        timer = setTimeout(() => { timer = null; last = Date.now(); fn(latest); }, wait);
      }
    };
  }

  const events = {
    centerChanged: throttle((p) => post('centerChanged', { latLng: p }), 100),
  };

  function googleMap(el, o, h) {
    const m = new google.maps.Map(el, {
      zoom: o.zoom, center: o.center, minZoom: o.minZoom, maxZoom: o.maxZoom,
      disableDoubleClickZoom: o.disableDoubleClickZoom,
      scrollwheel: false,     // the app turns the wheel into zoom commands
      clickableIcons: false, fullscreenControl: false, streetViewControl: false, mapTypeControl: false,
    });
    m.addListener('center_changed', () => {
      const c = m.getCenter();
      h.centerChanged({ lat: c.lat(), lng: c.lng() });
    });
    return {
      center: () => { const c = m.getCenter(); return { lat: c.lat(), lng: c.lng() }; },
      setZoom: (z) => m.setZoom(z),
      getZoom: () => m.getZoom(),
      addMarker: (s) => {
        const marker = new google.maps.Marker({
          position: s.position, title: s.title, opacity: s.opacity, visible: s.visible,
          zIndex: s.zIndex, clickable: s.clickable, label: s.label,
          animation: s.animation === 'BOUNCE' ? google.maps.Animation.BOUNCE : null, map: m,
        });
        return () => marker.setMap(null);
      },
    };
  }

  function createMapIfReady() {
    if (map || !appAskedInit || !scriptLoaded)
      return;
    const el = document.getElementById('map');
    const options = readOptions();
    map = (window.google && window.google.maps) ? googleMap(el, options, events)
                                                : window.tavlinOfflineMap.create(el, options, events);
    // Mouse down and up anywhere on the map, so the app can hold its form still while the map is dragged.
    el.addEventListener('mousedown', () => post('mouseDown', map.center()));
    window.addEventListener('mouseup', () => post('mouseUp', map.center()));
    post('mapInitialed', {});
    waiting.splice(0).forEach(handle);
  }

  // The Maps loader calls this (callback=initMap), as does the offline map script.
  window.initMap = function () {
    scriptLoaded = true;
    createMapIfReady();
  };

  function handle(message) {
    const d = message.data;
    if (message.eventType === 'initMap') {
      appAskedInit = true;
      createMapIfReady();
      return;
    }
    if (!map) {
      waiting.push(message);
      return;
    }
    switch (message.eventType) {
    case 'setZoom':
      if (Number.isInteger(d.zoom))
        map.setZoom(d.zoom);
      break;
    case 'getZoom':
      post('sendZoom', { zoom: Math.round(map.getZoom()) });
      break;
    case 'addMarker':
      if (!Number.isInteger(d.id) || !isPosition(d.position) || typeof d.title !== 'string')
        return;
      if (markers.has(d.id))
        markers.get(d.id)();
      markers.set(d.id, map.addMarker(d));
      break;
    case 'removeMarker':
      if (markers.has(d.id)) {
        markers.get(d.id)();
        markers.delete(d.id);
      }
      break;
    default:
      break;
    }
  }

  function onAppMessage(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      console.warn('map: unreadable message');
      return;
    }
    if (message === null || typeof message !== 'object' || typeof message.eventType !== 'string'
        || message.data === null || typeof message.data !== 'object') {
      console.warn('map: malformed message');
      return;
    }
    handle(message);
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.tavlinMap;
    bridge.toPage.connect(onAppMessage);
    bridge.ready();
  });
})();
