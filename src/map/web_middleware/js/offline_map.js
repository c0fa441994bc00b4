'use strict';
// A plain map drawn without the remote map script: a grid that pans with the mouse, the
// centre's coordinates and the markers. It serves the same page messages, so the call
// editor works without the remote map (no key configured, tests).
window.tavlinOfflineMap = {
  create: function (el, o, h) {
    const tile = 256;
    let center = { lat: o.center.lat, lng: o.center.lng };
    let zoom = Math.min(Math.max(o.zoom, o.minZoom), o.maxZoom);
    const shown = []; // { el, position }

    el.style.background = '#e9eef2';
    el.style.backgroundImage = 'linear-gradient(#d3dbe2 1px, transparent 1px), linear-gradient(90deg, #d3dbe2 1px, transparent 1px)';
    el.style.overflow = 'hidden';
    el.style.cursor = 'grab';
    el.style.font = '12px sans-serif';
    const caption = document.createElement('div');
    caption.style.cssText = 'position:absolute;left:4px;bottom:2px;color:#456;pointer-events:none';
    const cross = document.createElement('div');
    cross.style.cssText = 'position:absolute;left:50%;top:50%;width:9px;height:9px;margin:-5px;border:1px solid #c33;border-radius:50%;pointer-events:none';
    el.appendChild(caption);
    el.appendChild(cross);

    // Web Mercator, in pixels of the whole world at the current zoom.
    function world(p) {
      const size = tile * Math.pow(2, zoom);
      const s = Math.sin(p.lat * Math.PI / 180);
      return { x: (p.lng + 180) / 360 * size, y: (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * size };
    }
    function fromWorld(x, y) {
      const size = tile * Math.pow(2, zoom);
      const n = Math.PI - 2 * Math.PI * y / size;
      return { lat: 180 / Math.PI * Math.atan(Math.sinh(n)), lng: x / size * 360 - 180 };
    }
    function draw() {
      const c = world(center);
      el.style.backgroundPosition = (-c.x % 64) + 'px ' + (-c.y % 64) + 'px';
      el.style.backgroundSize = '64px 64px';
      for (const m of shown) {
        const w = world(m.position);
        m.el.style.left = (el.clientWidth / 2 + w.x - c.x) + 'px';
        m.el.style.top = (el.clientHeight / 2 + w.y - c.y) + 'px';
      }
      caption.textContent = center.lat.toFixed(6) + ', ' + center.lng.toFixed(6) + '  z' + zoom;
    }

    let drag = null;
    el.addEventListener('pointerdown', (e) => {
      drag = { x: e.clientX, y: e.clientY, from: world(center) };
      el.setPointerCapture(e.pointerId);
    });
    el.addEventListener('pointermove', (e) => {
      if (!drag)
        return;
      center = fromWorld(drag.from.x - (e.clientX - drag.x), drag.from.y - (e.clientY - drag.y));
      draw();
      h.centerChanged({ lat: center.lat, lng: center.lng });
    });
    el.addEventListener('pointerup', () => { drag = null; });
    window.addEventListener('resize', draw);
    draw();

    return {
      center: () => ({ lat: center.lat, lng: center.lng }),
      setZoom: (z) => { zoom = Math.min(Math.max(z, o.minZoom), o.maxZoom); draw(); },
      getZoom: () => zoom,
      addMarker: (s) => {
        const m = document.createElement('div');
        m.className = 'tavlin-offline-marker';
        m.dataset.id = String(s.id);
        m.title = s.title;
        m.style.cssText = 'position:absolute;transform:translate(-50%,-100%);padding:2px 6px;border-radius:10px;'
          + 'background:#d33;color:#fff;white-space:nowrap;pointer-events:none';
        m.textContent = s.label && typeof s.label.text === 'string' ? s.label.text : '\u25CF';
        if (s.label && typeof s.label.color === 'string')
          m.style.color = s.label.color;
        if (s.label && typeof s.label.fontSize === 'string')
          m.style.fontSize = s.label.fontSize;
        el.appendChild(m);
        const entry = { el: m, position: { lat: s.position.lat, lng: s.position.lng } };
        shown.push(entry);
        draw();
        return () => { m.remove(); shown.splice(shown.indexOf(entry), 1); };
      },
    };
  },
};
window.initMap();
