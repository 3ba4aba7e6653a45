// The page of the course: plays the opening, the courseware and the ending in
// turn (each program a module of its own, loaded when the one before has ended),
// draws the machine's picture on the canvas as large as the viewport allows,
// hands the page's keys, mouse, touches, on-screen keys and text to the running
// program, says what the screen says as text, rings the bell, shows printed
// pages, and keeps its files for playing offline (sw.js).
//
// Address: ?start-time=SECONDS (each program's clock starts there; default: the
// real time), ?program=k38open|qm417dem|k38eend2|probe (that one alone),
// ?scale=N (the picture N times its size; default: as large as fits).
'use strict';

(function () {
  const SEQUENCE = ['k38open', 'qm417dem', 'k38eend2'];
  const PROGRAMS = SEQUENCE.concat(['probe']);
  const CAPTIONS = { k38open: '憲法 — オープニング', qm417dem: '憲法 — 問題演習', k38eend2: '憲法 — エンディング',
    probe: '憲法 — 入力の試験 (input probe)' };
  const COURSE = ['/course/k38text.dat', '/course/k38text.idx', '/course/k38cntnt.mai', '/course/k38cntnt.apd'];
  const W = 640, H = 400;
  const SIDE_WIDTH = 168;      // the bar beside the picture, at least
  const LONG_PRESS_MS = 500;   // a touch held this long is a right click
  const TOUCH_SLOP = 10;       // CSS pixels a touch may wander and still be a tap

  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const app = $('app'), machine = $('machine'), canvas = $('screen'), typing = $('typing'), side = $('side');
  const statusLine = $('status'), keyBar = $('keys'), screenText = $('screenText');
  const context = canvas.getContext('2d');
  const image = context.createImageData(W, H);
  let smooth = null;  // the canvas of the smoothly scaled picture, while one is shown

  function say(text) { statusLine.textContent = text; }
  function stored(name) { try { return localStorage.getItem('kenpo.' + name); } catch (e) { return null; } }
  function store(name, value) { try { localStorage.setItem('kenpo.' + name, value); } catch (e) { /* none kept */ } }

  let programs = SEQUENCE;
  const asked = params.get('program') || (/probe\.html$/.test(location.pathname) ? 'probe' : null);
  if (asked !== null) programs = [asked];
  let startTime = null;
  if (params.has('start-time')) {
    startTime = params.get('start-time');
    if (!/^[0-9]{1,10}$/.test(startTime)) startTime = undefined;
  }
  let scale = null;
  if (params.has('scale')) {
    scale = Number(params.get('scale'));
    if (!Number.isInteger(scale) || scale < 1 || scale > 16) scale = undefined;
  }

  // What the browser tests read.
  const kenpo = window.kenpo = { program: programs[0], frame: 0, statuses: [], polls: 0, printed: 0, text: '',
    layout: null, examination: false, offline: 'none', state: 'unasked', history: null, longPresses: 0, started: {} };

  let module = null;  // the running program's module, once it runs
  let audio = null;

  // ------------------------------------------------------------ the picture
  // The page's switches, remembered: whole multiples only; the key bar.
  let wholeOnly = stored('whole') === '1';
  const touchScreen = (window.matchMedia && matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0;
  let keysShown = stored('keys') !== null ? stored('keys') === '1' : touchScreen;

  // The picture's size in CSS pixels in a room of rw x rh: a whole multiple of
  // the screen in device pixels, drawn nearest-neighbour, when one fills at least
  // 80 % of the room's limiting side (or whole multiples are asked for); else the
  // largest size that fits, drawn smoothly from a whole-multiple picture.
  function pictureSize(rw, rh) {
    const dpr = devicePixelRatio || 1;
    if (scale) return { w: W * scale, h: H * scale, whole: true };
    const fitDevice = Math.min(rw / W, rh / H) * dpr;
    const n = Math.floor(fitDevice + 1e-9);
    if (wholeOnly || (n >= 1 && n >= 0.8 * fitDevice)) {
      const m = Math.max(1, n);
      return { w: W * m / dpr, h: H * m / dpr, whole: true };
    }
    const w = Math.max(1, Math.floor(Math.min(rw, rh * W / H)));
    return { w, h: w * H / W, whole: false };
  }

  function atDevicePixel(x) {
    const dpr = devicePixelRatio || 1;
    return Math.floor(x * dpr) / dpr;
  }

  function showPicture(size, roomW, roomH, fitted) {
    canvas.style.width = size.w + 'px';
    canvas.style.height = size.h + 'px';
    // At whole device pixels: a picture at half a pixel would put clicks on its
    // pixel borders into the pixel beside, and blur a whole multiple.
    const left = atDevicePixel(Math.max(0, (roomW - size.w) / 2));
    const top = atDevicePixel(Math.max(0, (roomH - size.h) / 2));
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    const smoothShown = smoothCanvas(size);
    canvas.classList.toggle('smooth', !size.whole && !smoothShown);
    if (smooth) {
      smooth.style.left = left + 'px';
      smooth.style.top = top + 'px';
      smooth.style.width = size.w + 'px';
      smooth.style.height = size.h + 'px';
      drawSmooth();
    }
    kenpo.layout = { arrangement: app.className, w: size.w, h: size.h, whole: size.whole, wholeOnly,
      multiple: smooth ? smooth.width / W : 0, room: fitted, dpr: devicePixelRatio || 1 };
  }

  // The smooth picture: the screen drawn nearest-neighbour at the whole multiple
  // just above the shown size, which the browser scales down smoothly, so that
  // every stroke stays as wide as its neighbours. false when there is none.
  function smoothCanvas(size) {
    if (size.whole) {
      if (smooth) smooth.remove();
      smooth = null;
      return false;
    }
    const m = Math.min(4, Math.max(1, Math.ceil(size.w * (devicePixelRatio || 1) / W)));
    if (!smooth) {
      smooth = document.createElement('canvas');
      smooth.id = 'smooth';
      smooth.setAttribute('aria-hidden', 'true');
      canvas.after(smooth);
    }
    if (smooth.width !== W * m) {
      smooth.width = W * m;
      smooth.height = H * m;
    }
    return true;
  }

  function drawSmooth() {
    if (!smooth) return;
    const g = smooth.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.drawImage(canvas, 0, 0, smooth.width, smooth.height);
  }

  function fit() {
    const vw = document.documentElement.clientWidth || innerWidth;
    const vh = document.documentElement.clientHeight || innerHeight;
    keyBar.classList.toggle('shown', keysShown);
    if (document.fullscreenElement === machine) {
      machine.style.flex = '';
      showPicture(pictureSize(innerWidth, innerHeight), innerWidth, innerHeight, { w: innerWidth, h: innerHeight });
      return;
    }
    // The bar (status, buttons, keys) beside the picture or below it: with the
    // keys, below in portrait and beside in landscape; without them, wherever
    // the picture comes out larger.
    app.className = 'below';
    machine.style.flex = '1 1 auto';
    side.style.flex = '0 0 auto';
    const belowRoom = Math.max(1, vh - side.offsetHeight);
    const below = pictureSize(vw, belowRoom);
    const beside = pictureSize(Math.max(1, vw - SIDE_WIDTH), vh);
    const besideChosen = keysShown ? vw > vh : beside.w * beside.h > below.w * below.h;
    if (besideChosen) {
      app.className = 'beside';
      side.style.setProperty('--side-width', Math.max(SIDE_WIDTH, Math.floor(vw - beside.w)) + 'px');
      machine.style.flex = '1 1 auto';
      showPicture(beside, Math.max(1, vw - Math.max(SIDE_WIDTH, Math.floor(vw - beside.w))), vh,
        { w: Math.max(1, vw - SIDE_WIDTH), h: vh });
    } else {
      // The bar right below the picture, the rest of the height the bar's.
      machine.style.flex = '0 0 ' + Math.ceil(below.h) + 'px';
      side.style.flex = '1 1 auto';
      showPicture(below, vw, Math.ceil(below.h), { w: vw, h: belowRoom });
    }
  }
  addEventListener('resize', fit);
  if (window.visualViewport) visualViewport.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (machine.requestFullscreen) machine.requestFullscreen().catch(() => {});
    if (!touchScreen) typing.focus({ preventScroll: true });
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);

  const wholeButton = $('whole'), keysButton = $('keysButton'), helpButton = $('helpButton'), help = $('help');
  function showSwitches() {
    wholeButton.setAttribute('aria-pressed', String(wholeOnly));
    keysButton.setAttribute('aria-pressed', String(keysShown));
  }
  wholeButton.addEventListener('click', () => {
    wholeOnly = !wholeOnly;
    store('whole', wholeOnly ? '1' : '0');
    showSwitches();
    fit();
  });
  keysButton.addEventListener('click', () => {
    keysShown = !keysShown;
    store('keys', keysShown ? '1' : '0');
    showSwitches();
    fit();
  });
  function showHelp(open) {
    help.hidden = !open;
    helpButton.setAttribute('aria-expanded', String(open));
    if (!open && !touchScreen) typing.focus({ preventScroll: true });
  }
  helpButton.addEventListener('click', () => showHelp(help.hidden));
  $('helpClose').addEventListener('click', () => showHelp(false));

  // ------------------------------------------------------------ the screen as text
  // The text plane's 25 rows, each a span of its own, so that a screen reader is
  // told the rows that changed; the examination's clock (row 1, "12分34秒") is
  // kept from it, or it would speak every second.
  const rows = [];
  for (let r = 0; r < 25; r++) {
    const row = document.createElement('span');
    rows.push(row);
    screenText.appendChild(row);
    if (r < 24) screenText.appendChild(document.createTextNode('\n'));
  }
  const selectedText = document.createElement('div');
  selectedText.className = 'unseen';
  selectedText.id = 'selectedText';
  selectedText.setAttribute('aria-live', 'polite');
  screenText.after(selectedText);
  const CLOCK = /[0-9 ]{2}分[0-9 ]{2}秒$/;

  function showText(text, selected) {
    const lines = text.replace(/\n$/, '').split('\n');
    for (let r = 0; r < 25; r++) {
      const line = lines[r] || '';
      if (rows[r].textContent === line) continue;
      const clock = r === 0 ? line.match(CLOCK) : null;
      if (clock) {
        rows[r].textContent = line.slice(0, clock.index);
        const c = document.createElement('span');
        c.setAttribute('aria-hidden', 'true');
        c.textContent = clock[0];
        rows[r].appendChild(c);
      } else {
        rows[r].textContent = line;
      }
    }
    const s = selected ? '選択中 (selected): ' + selected : '';
    if (selectedText.textContent !== s) selectedText.textContent = s;
    kenpo.text = text;
    kenpo.examination = module !== null && kenpo.program === 'qm417dem' && CLOCK.test(lines[0] || '');
  }

  // What is kept goes to storage when the page is left or hidden.
  addEventListener('pagehide', () => { if (module && module.FS) keepState(module, false); });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && module && module.FS) keepState(module, false);
  });

  // Leaving or reloading the page while an examination runs asks first.
  addEventListener('beforeunload', (e) => {
    if (!kenpo.examination) return undefined;
    e.preventDefault();
    e.returnValue = '';
    return '';
  });

  // ------------------------------------------------------------ the host's side
  window.kenpoHost = {
    draw(rgba) {
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      drawSmooth();
      kenpo.frame++;
      if (!registered) setTimeout(keepOffline, 0);
    },
    text(text, selected) { showText(text, selected); },
    polled() {
      kenpo.polls++;
      if (dragSteps.length) setTimeout(nextDragStep, 0);  // once the program yields
    },
    wake: null,  // ends the program's idle wait (set by the program while it waits)
    bell() {
      try {
        if (!audio) audio = new AudioContext();
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = 1000;
        gain.gain.value = 0.08;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.125);
      } catch (e) { /* no sound on this page */ }
    },
    print(title, chars, pages) { return showPrinted(title, chars, pages); },
  };

  // ------------------------------------------------------------ printing
  const PRINT_FONTS = '"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP", "Source Han Sans JP", ' +
    '"MS Gothic", "Osaka-Mono", "Hiragino Kaku Gothic ProN", "Yu Gothic", "IPAMincho", "Noto Serif CJK JP", ' +
    '"MS Mincho", "Hiragino Mincho ProN", serif';

  function escapeHtml(s) {
    return s.replace(/[&<>"]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  }

  // The pages as a document of A4 sheets, each character placed in points where
  // the printer puts it: a single-byte character half an em wide, a kanji one em,
  // the em being its cell.
  function printedDocument(title, chars, pages) {
    const sheets = [];
    for (let p = 0; p < pages; ++p) sheets.push([]);
    for (let i = 0; i + 6 <= chars.length; i += 6) {
      const page = chars[i], x = chars[i + 1], y = chars[i + 2], width = chars[i + 3], code = chars[i + 4];
      const flags = chars[i + 5];
      if (code === 0x20 || code === 0x3000 || !(page >= 0 && page < pages)) continue;
      const size = (flags & 1) ? width : 2 * width;
      const style = 'left:' + x.toFixed(2) + 'pt;top:' + y.toFixed(2) + 'pt;width:' + width.toFixed(2) +
        'pt;font-size:' + size.toFixed(2) + 'pt' + ((flags & 2) ? ';font-weight:bold' : '') +
        ((flags & 4) ? ';text-decoration:underline' : '');
      sheets[page].push('<span style="' + style + '">' + escapeHtml(String.fromCodePoint(code)) + '</span>');
    }
    return '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>' + escapeHtml(title) + '</title><style>' +
      '@page{size:A4;margin:0}html,body{margin:0;background:#fff;color:#000}' +
      '.sheet{position:relative;width:595.28pt;height:841.89pt;overflow:hidden;break-after:page}' +
      '.sheet:last-child{break-after:auto}' +
      '.sheet span{position:absolute;white-space:pre;line-height:1;font-family:' + escapeHtml(PRINT_FONTS) + '}' +
      '</style></head><body>' + sheets.map(s => '<div class="sheet">' + s.join('') + '</div>').join('') +
      '</body></html>';
  }

  function showPrinted(title, chars, pages) {
    const frame = $('printout');
    const doc = frame.contentDocument;
    if (!doc) return false;
    doc.open();
    doc.write(printedDocument(title, chars, pages));
    doc.close();
    kenpo.printed++;
    // The print dialog once the program is back in its wait.
    setTimeout(() => {
      try { frame.contentWindow.print(); } catch (e) { say('印刷できません (the browser cannot print): ' + e); }
      if (!touchScreen) typing.focus({ preventScroll: true });
    }, 0);
    return true;
  }

  // ------------------------------------------------------------ keys and text
  function running() { return module && module.calledRun && module._web_key; }

  // Input has been handed to the program: an idle wait ends, once the event's
  // handler has returned.
  function wake() {
    if (kenpoHost.wake) setTimeout(() => { if (kenpoHost.wake) kenpoHost.wake(); }, 0);
  }

  // A string for a call of the program: ccall is no use here, as it takes a call
  // made while the program sleeps for one that went to sleep itself.
  function withString(text, call) {
    const size = module.lengthBytesUTF8(text) + 1;
    const p = module._malloc(size);
    module.stringToUTF8(text, p, size);
    try { return call(p); } finally { module._free(p); }
  }

  function resumeSound() {
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // A key of the page's names (KeyboardEvent.key) to the program: true when it is
  // one of the map.
  function pressKey(name, shift, ctrl) {
    if (!running()) return false;
    if (!withString(name, p => module._web_key(p, shift ? 1 : 0, ctrl ? 1 : 0))) return false;
    wake();
    return true;
  }

  document.addEventListener('keydown', e => {
    resumeSound();
    // Typing goes to the text field whatever was clicked last (a button of the
    // page, the page around the picture).
    if (document.activeElement !== typing) typing.focus({ preventScroll: true });
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (e.isComposing || e.keyCode === 229 || e.altKey || e.metaKey) return;  // the input method's, the system's
    if (pressKey(e.key, e.shiftKey, e.ctrlKey)) e.preventDefault();  // a key of the map: no browser action, no text
  });

  function flushText() {
    const text = typing.value;
    typing.value = '';
    if (text && running()) {
      withString(text, p => module._web_text(p));
      wake();
    }
  }
  typing.addEventListener('input', e => { if (!e.isComposing) flushText(); });
  typing.addEventListener('compositionend', flushText);
  canvas.addEventListener('focus', () => { if (!touchScreen) typing.focus({ preventScroll: true }); });
  // How often the text field took the focus on a touch screen (where that opens
  // the soft keyboard): the test checks it is only when asked for.
  kenpo.typingFocused = 0;
  typing.addEventListener('focus', () => { if (touchScreen) kenpo.typingFocused++; });

  // ------------------------------------------------------------ the on-screen keys
  // The keys the course needs: the key cap, its Japanese word, and the page's key
  // name that stands for it (null: the soft keyboard, for typing text).
  const BAR = [
    ['ESC', '取消', 'Escape'], ['HELP', '説明', 'End'], ['ROLL DOWN', '前の頁', 'PageUp'], ['ROLL UP', '次の頁', 'PageDown'],
    ['SPACE', '空白', ' '], ['RETURN', '改行', 'Enter'],
    ['f·1', '', 'F1'], ['f·2', '', 'F2'], ['f·3', '', 'F3'], ['f·4', '', 'F4'], ['f·5', '', 'F5'], ['↑', '上', 'ArrowUp'],
    ['f·6', '', 'F6'], ['f·7', '', 'F7'], ['f·8', '', 'F8'], ['f·9', '', 'F9'], ['f·10', '', 'F10'], ['↓', '下', 'ArrowDown'],
    ['文字', 'Type', null], ['←', '左', 'ArrowLeft'], ['→', '右', 'ArrowRight'],
  ];
  const REPEATING = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown']);
  for (const [cap, word, name] of BAR) {
    const b = document.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;  // the buttons never take the focus (and so never the keyboard's keys)
    b.innerHTML = escapeHtml(cap) + (word ? '<small>' + escapeHtml(word) + '</small>' : '');
    b.setAttribute('aria-label', name ? cap + ' キー (' + cap + ' key)' : '文字を入力 (type text)');
    if (name) b.dataset.key = name;
    else b.id = 'softKeyboard';
    keyBar.appendChild(b);
  }
  let repeat = null;
  function stopRepeat() {
    if (repeat) clearTimeout(repeat.timer);
    if (repeat) repeat.button.classList.remove('down');
    repeat = null;
  }
  function barKey(b) {
    if (!b.dataset.key) {
      // The soft keyboard: opened by focusing the text field, closed by leaving it.
      if (document.activeElement === typing) typing.blur();
      else typing.focus({ preventScroll: true });
      return;
    }
    resumeSound();
    pressKey(b.dataset.key, false, false);
  }
  keyBar.addEventListener('pointerdown', e => {
    const b = e.target.closest('button');
    if (!b) return;
    e.preventDefault();  // no focus, no text selection
    stopRepeat();
    barKey(b);
    if (REPEATING.has(b.dataset.key)) {
      b.classList.add('down');
      const again = (ms) => { repeat.timer = setTimeout(() => { pressKey(b.dataset.key, false, false); again(80); }, ms); };
      repeat = { button: b, timer: 0 };
      again(400);
    }
  });
  for (const ev of ['pointerup', 'pointercancel', 'pointerleave']) keyBar.addEventListener(ev, stopRepeat);
  // A click without a pointer (a screen reader's, the keyboard's) presses the key too.
  keyBar.addEventListener('click', e => {
    const b = e.target.closest('button');
    if (b && e.detail === 0) barKey(b);
  });
  keyBar.addEventListener('contextmenu', e => e.preventDefault());

  // ------------------------------------------------------------ mouse and touch
  function pixel(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) / (r.width / W));
    const y = Math.floor((e.clientY - r.top) / (r.height / H));
    return [Math.min(W - 1, Math.max(0, x)), Math.min(H - 1, Math.max(0, y))];
  }
  function mouseMove(at) {
    if (!running()) return;
    module._web_mouse_move(at[0], at[1]);
    wake();
  }
  function mouseButton(button, down, at) {
    if (!running()) return;
    module._web_mouse_button(button, down ? 1 : 0, at[0], at[1]);
    wake();
  }

  // A mouse or a pen: its buttons as they change (pointer events come once for
  // the first button pressed and the last released; the others change in moves).
  let buttonsHeld = 0;
  function mouseButtons(e) {
    const at = pixel(e);
    const now = e.buttons & 3;
    for (const [bit, button] of [[1, 0], [2, 1]])
      if ((now & bit) !== (buttonsHeld & bit)) mouseButton(button, now & bit, at);
    buttonsHeld = now;
  }

  // A touch: a tap is a click (press and release together), a touch that moves
  // drags with the left button from where it began, one held still is a right
  // click. A drag's press, moves and release reach the program a poll apart, so
  // that it sees the button held where the touch began and let go where it ended
  // (the finger's moves come faster than a busy program may poll).
  let touch = null;
  const dragSteps = [];
  let dragPolls = -1;
  function dragStep(step, isMove) {
    if (isMove && dragSteps.length && dragSteps[dragSteps.length - 1].isMove) dragSteps.pop();
    dragSteps.push({ step, isMove });
    nextDragStep();
  }
  function nextDragStep() {
    if (!dragSteps.length || kenpo.polls <= dragPolls || !running()) return;
    dragSteps.shift().step();
    dragPolls = kenpo.polls;
  }
  function touchStart(e) {
    if (touch) return;  // a second finger does nothing
    touch = { id: e.pointerId, x: e.clientX, y: e.clientY, at: pixel(e), state: 'pending', timer: 0 };
    touch.timer = setTimeout(() => {
      if (!touch || touch.state !== 'pending') return;
      touch.state = 'long';
      kenpo.longPresses++;
      mouseMove(touch.at);
      mouseButton(1, true, touch.at);
      mouseButton(1, false, touch.at);
      if (navigator.vibrate) try { navigator.vibrate(20); } catch (err) { /* none */ }
    }, LONG_PRESS_MS);
  }
  function touchMove(e) {
    if (!touch || e.pointerId !== touch.id) return;
    if (touch.state === 'pending' && Math.hypot(e.clientX - touch.x, e.clientY - touch.y) > TOUCH_SLOP) {
      clearTimeout(touch.timer);
      touch.state = 'drag';
      const at = touch.at;
      dragStep(() => { mouseMove(at); mouseButton(0, true, at); }, false);
    }
    if (touch.state === 'drag') {
      const at = pixel(e);
      dragStep(() => mouseMove(at), true);
    }
  }
  function touchEnd(e, cancelled) {
    if (!touch || e.pointerId !== touch.id) return;
    clearTimeout(touch.timer);
    if (touch.state === 'pending' && !cancelled) {
      mouseMove(touch.at);
      mouseButton(0, true, touch.at);
      mouseButton(0, false, touch.at);
    } else if (touch.state === 'drag') {
      const at = cancelled ? touch.at : pixel(e);
      dragStep(() => mouseMove(at), true);
      dragStep(() => mouseButton(0, false, at), false);
    }
    touch = null;
  }

  canvas.addEventListener('pointerdown', e => {
    e.preventDefault();  // the text field keeps the focus; no mouse events after a touch
    resumeSound();
    if (e.pointerType === 'touch') {
      touchStart(e);
      return;
    }
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* released already */ }
    typing.focus({ preventScroll: true });
    mouseMove(pixel(e));
    mouseButtons(e);
  });
  canvas.addEventListener('pointermove', e => {
    if (e.pointerType === 'touch') return touchMove(e);
    mouseMove(pixel(e));
    if ((e.buttons & 3) !== buttonsHeld) mouseButtons(e);
    return undefined;
  });
  canvas.addEventListener('pointerup', e => {
    if (e.pointerType === 'touch') return touchEnd(e, false);
    mouseButtons(e);
    return undefined;
  });
  canvas.addEventListener('pointercancel', e => {
    if (e.pointerType === 'touch') return touchEnd(e, true);
    mouseButtons({ buttons: 0, clientX: e.clientX, clientY: e.clientY });
    return undefined;
  });
  // No scrolling, zooming, selecting or menus under the picture.
  for (const ev of ['touchstart', 'touchmove', 'touchend'])
    machine.addEventListener(ev, e => { if (e.cancelable) e.preventDefault(); }, { passive: false });
  machine.addEventListener('contextmenu', e => e.preventDefault());
  machine.addEventListener('dblclick', e => e.preventDefault());
  document.addEventListener('gesturestart', e => e.preventDefault());

  // ------------------------------------------------------------ offline
  // sw.js keeps every file of the page, of one build, once it has been loaded;
  // a newer build's worker waits until no program of the older one runs, and
  // takes over before the next program starts (never files of two builds).
  const workers = 'serviceWorker' in navigator && window.isSecureContext;
  function takeOver() {
    if (!workers) {
      kenpo.offline = 'unsupported';
      return Promise.resolve(false);
    }
    return navigator.serviceWorker.getRegistration().then(reg => {
      if (!reg || !reg.waiting || !navigator.serviceWorker.controller) return false;
      return new Promise(resolve => {
        navigator.serviceWorker.addEventListener('controllerchange', () => { location.reload(); resolve(true); });
        reg.waiting.postMessage('take-over');
      });
    }, () => false);
  }
  let registered = false;
  function keepOffline() {
    if (!workers || registered) return;
    registered = true;
    navigator.serviceWorker.register('sw.js').then(() => {
      kenpo.offline = 'registered';
      return navigator.serviceWorker.ready;
    }).then(() => {
      // Every file is kept once the worker is active (it installs only then).
      kenpo.offline = 'ready';
    }, () => { kenpo.offline = 'refused'; });
  }

  // ------------------------------------------------------------ the learner's state
  // The courseware keeps the learner's settings and record (settings.tsv,
  // history.tsv) in a folder of its memory file system that the browser's
  // storage (IndexedDB) keeps: read before the program starts, written back
  // whenever one of the files has changed and when the program ends. Where the
  // browser gives no storage the page says so once and the course plays without.
  const STATE_DIR = '@KENPO_WEB_STATE_DIR@';  // empty: the programs of this build keep no state
  const STATE_FILES = ['settings.tsv', 'history.tsv'];
  if (!STATE_DIR) kenpo.state = 'unbuilt';
  let storage = null;  // a promise: whether the browser keeps the folder
  function storageKept() {
    if (!storage) {
      storage = new Promise(resolve => {
        if (!STATE_DIR || !window.indexedDB) return resolve(false);
        let request;
        try { request = indexedDB.open(STATE_DIR, 21); } catch (e) { return resolve(false); }
        request.onupgradeneeded = () => {
          // The store as the file system makes it.
          const db = request.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) db.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
        };
        request.onsuccess = () => { request.result.close(); resolve(true); };
        request.onerror = () => resolve(false);
        request.onblocked = () => resolve(false);
      });
      storage.then(kept => {
        kenpo.state = kept ? 'kept' : STATE_DIR ? 'none' : 'unbuilt';
        if (!kept && STATE_DIR) noStorage();
      });
    }
    return storage;
  }
  let toldNoStorage = false;
  function noStorage() {
    if (toldNoStorage) return;
    toldNoStorage = true;
    const note = document.createElement('p');
    note.id = 'noStorage';
    note.textContent = 'このブラウザーは記録を保存できません。設定と成績はページを閉じると消えます。' +
      ' (This browser keeps no storage for the page: the settings and the record are gone with it.)';
    $('history').before(note);
  }

  // The module's file system, mounted and filled from storage before main runs.
  function mountState(m) {
    const FS = m.FS;
    try { FS.mkdir(STATE_DIR); } catch (e) { /* there */ }
    FS.mount(FS.filesystems.IDBFS, {}, STATE_DIR);
    m.addRunDependency('kenpo-state');
    FS.syncfs(true, err => {
      if (err) noStorage();
      stateSeen = stateStamp(m);
      showHistory(m);
      m.removeRunDependency('kenpo-state');
    });
  }
  let stateSeen = '';
  function stateStamp(m) {
    return STATE_FILES.map(f => {
      try { const st = m.FS.stat(STATE_DIR + '/' + f); return f + ':' + st.size + ':' + (+st.mtime); } catch (e) { return f + ':-'; }
    }).join(' ');
  }
  let syncing = false;
  function keepState(m, force) {
    if (!m || !m.FS || syncing) return;
    const stamp = stateStamp(m);
    if (!force && stamp === stateSeen) return;
    stateSeen = stamp;
    syncing = true;
    m.FS.syncfs(false, err => {
      syncing = false;
      kenpo.stateSyncs = (kenpo.stateSyncs || 0) + 1;
      if (err) noStorage();
    });
    showHistory(m);
  }

  // history.tsv's fields: tab-separated, \t \n \\ for a tab, a line feed, a backslash.
  function fields(line) {
    return line.split('\t').map(f => f.replace(/\\(.)/g, (all, c) => (c === 't' ? '\t' : c === 'n' ? '\n' : c)));
  }
  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
  }
  function table(caption, heads, rows) {
    const t = document.createElement('table');
    const c = document.createElement('caption');
    c.textContent = caption;
    t.appendChild(c);
    const head = t.createTHead().insertRow();
    for (const h of heads) { const th = document.createElement('th'); th.textContent = h; head.appendChild(th); }
    const body = t.createTBody();
    for (const r of rows) { const tr = body.insertRow(); for (const v of r) cell(tr, String(v)); }
    return t;
  }
  // The examinations (newest last) and the headings by the share of right first
  // answers (weakest first), of this course.
  function showHistory(m) {
    let text = '';
    try { text = m.FS.readFile(STATE_DIR + '/history.tsv', { encoding: 'utf8' }); } catch (e) { return; }
    const lines = text.split('\n').map(l => l.replace(/\r$/, '')).filter(l => l !== '');
    if (lines[0] !== '# kenpo history 1') return;
    const course = COURSE[0];
    const exams = [], first = new Map();
    for (const line of lines.slice(1)) {
      const f = fields(line);
      if (f[0] === 'exam' && f.length >= 7 && f[2] === course) {
        const sec = Number(f[5]);
        exams.push([f[1].replace('T', ' ').replace(/:\d\d([+-]\d\d:\d\d)?$/, ''), f[3], f[4],
          Math.floor(sec / 60) + '分' + String(sec % 60).padStart(2, '0') + '秒', f[6] || '—']);
      } else if (f[0] === 'answer' && f.length >= 7 && f[2] === course && !first.has(f[3])) {
        first.set(f[3], { heading: f[4], right: f[6] === '1' });
      }
    }
    const headings = new Map();
    for (const { heading, right } of first.values()) {
      const h = headings.get(heading) || { right: 0, all: 0 };
      h.all++;
      if (right) h.right++;
      headings.set(heading, h);
    }
    const shares = [...headings].map(([h, v]) => [h || '—', v.right + ' / ' + v.all, Math.round(100 * v.right / v.all) + ' %', v.right / v.all])
      .sort((a, b) => a[3] - b[3]).map(r => r.slice(0, 3));
    const box = $('history');
    box.textContent = '';
    const title = document.createElement('h2');
    title.textContent = '学習の記録 (the record of progress)';
    box.appendChild(title);
    box.appendChild(table('模擬試験 (examinations)', ['日時 (when)', '得点 (score)', '問題数 (questions)', '時間 (time)',
      '間違えた問題 (wrong)'], exams));
    box.appendChild(table('見出しごとの最初の答えの正答率 (right first answers by heading)', ['見出し (heading)',
      '正解 (right)', '割合 (share)'], shares));
    box.hidden = false;
    kenpo.history = { exams: exams.length, answered: first.size };
  }

  // ------------------------------------------------------------ the glyph table
  // One file for the three programs (and fetched once): each finds it at
  // /glyphs.bin of its file system when it starts.
  let glyphs = null;
  function glyphTable() {
    if (!glyphs) {
      glyphs = fetch('glyphs.bin').then(r => {
        if (!r.ok) throw new Error('glyphs.bin: ' + r.status);
        return r.arrayBuffer();
      }).then(b => new Uint8Array(b)).catch(err => {
        say('文字の形 glyphs.bin を読み込めません (cannot load the glyph table): ' + (err.message || err));
        return null;
      });
    }
    return glyphs;
  }
  glyphTable();
  function giveGlyphs(m) {
    m.addRunDependency('kenpo-glyphs');
    glyphTable().then(bytes => {
      if (bytes) m.FS.writeFile('/glyphs.bin', bytes);
      m.removeRunDependency('kenpo-glyphs');
    });
  }

  // ------------------------------------------------------------ the programs
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src + ' を読み込めません (cannot load ' + src + ')'));
      document.body.appendChild(s);
    });
  }

  function finish(text) {
    module = null;
    kenpo.program = 'done';
    kenpo.examination = false;
    document.title = '憲法';
    say(text);
  }

  function ended(index, status) {
    module = null;
    kenpo.examination = false;
    kenpo.statuses.push(status);
    const name = programs[index];
    if (status !== 0) {
      finish(CAPTIONS[name] + ': 終了状態 ' + status + ' (ended with status ' + status + ')');
    } else if (index + 1 < programs.length) {
      setTimeout(() => play(index + 1), 0);
    } else {
      finish(programs.length > 1 ? 'コースが終わりました。もう一度はページを再読み込みしてください。' +
        ' (The course has ended. Reload the page to play it again.)' : CAPTIONS[name] + ' — 終了 (ended)');
    }
  }

  function play(index) {
    const name = programs[index];
    kenpo.program = name;
    kenpo.started[name] = performance.now();
    document.title = CAPTIONS[name] || '憲法';
    say(CAPTIONS[name] + ' — 読み込み中… (loading)');
    const keeping = name === 'qm417dem' && STATE_DIR ? storageKept() : Promise.resolve(false);
    keeping.then(kept => start(index, name, kept));
  }

  function start(index, name, kept) {
    const args = ['--start-time', startTime || String(Math.floor(Date.now() / 1000))];
    if (kept) args.push('--state-dir', STATE_DIR);
    if (name === 'qm417dem') args.push(...COURSE);
    let watch = 0;
    const config = {
      arguments: args,
      print: text => console.log(name + ': ' + text),
      printErr: text => console.warn(name + ': ' + text),
      onExit: status => {
        if (kept) { clearInterval(watch); keepState(config, true); }
        ended(index, status);
      },
      onAbort: what => { kenpo.statuses.push(134); finish(CAPTIONS[name] + ': 異常終了 (failed): ' + what); },
      preRun: [() => giveGlyphs(config)].concat(kept ? [() => mountState(config)] : []),
    };
    if (kept) watch = setInterval(() => keepState(config, false), 1000);
    module = config;  // the factory makes this object the module
    loadScript(name + '.js')
      .then(() => window['kenpo_' + name](config))
      .then(() => { if (kenpo.program === name) say(CAPTIONS[name]); })
      .catch(err => { kenpo.statuses.push(1); finish(String(err.message || err)); });
  }

  showSwitches();
  fit();
  if (!touchScreen) typing.focus({ preventScroll: true });
  if (asked !== null && !PROGRAMS.includes(asked)) {
    finish('プログラム ' + asked + ' はありません (no program ' + asked + '): ' + PROGRAMS.join(', '));
  } else if (startTime === undefined) {
    finish('start-time は秒数です (start-time is a number of seconds)');
  } else if (scale === undefined) {
    finish('scale は 1 から 16 の整数です (scale is a whole number from 1 to 16)');
  } else {
    // A newer build's worker that waits takes over first; then the first program
    // plays, and the worker is registered once it has drawn (its fetching of
    // every file would slow the first picture).
    takeOver().then(reloading => { if (!reloading) play(0); });
  }
})();
