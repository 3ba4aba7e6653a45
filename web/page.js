// The page of the course: plays the opening, the courseware and the ending in
// turn (each program a module of its own, loaded when the one before has ended),
// draws the machine's picture on the canvas, hands the page's keys, mouse and
// text to the running program, rings the bell and shows printed pages.
//
// Address: ?start-time=SECONDS (each program's clock starts there; default: the
// real time), ?program=k38open|qm417dem|k38eend2|probe (that one alone),
// ?scale=N (the picture N times its size; default: the largest that fits).
'use strict';

(function () {
  const SEQUENCE = ['k38open', 'qm417dem', 'k38eend2'];
  const PROGRAMS = SEQUENCE.concat(['probe']);
  const COURSE = ['/course/k38text.dat', '/course/k38text.idx', '/course/k38cntnt.mai', '/course/k38cntnt.apd'];
  const W = 640, H = 400;

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const typing = document.getElementById('typing');
  const machine = document.getElementById('machine');
  const statusLine = document.getElementById('status');
  const context = canvas.getContext('2d');
  const image = context.createImageData(W, H);

  function say(text) { statusLine.textContent = text; }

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

  // What the browser test reads.
  const kenpo = window.kenpo = { program: programs[0], frame: 0, statuses: [], polls: 0, printed: 0 };

  let module = null;  // the running program's module, once it runs
  let audio = null;

  // ------------------------------------------------------------ the picture
  function fit() {
    const full = document.fullscreenElement === machine;
    let s = scale;
    if (!s) {
      const room = full ? innerHeight : innerHeight - document.getElementById('below').offsetHeight;
      s = Math.max(1, Math.floor(Math.min(innerWidth / W, room / H)));
    }
    canvas.style.width = (W * s) + 'px';
    canvas.style.height = (H * s) + 'px';
    // Centred at whole CSS pixels: a picture at half a pixel would put clicks on
    // its pixel borders into the pixel beside.
    canvas.style.marginLeft = Math.max(0, Math.floor((machine.clientWidth - W * s) / 2)) + 'px';
    canvas.style.marginTop = full ? Math.max(0, Math.floor((innerHeight - H * s) / 2)) + 'px' : '0';
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else machine.requestFullscreen().catch(() => {});
    typing.focus({ preventScroll: true });
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // ------------------------------------------------------------ the host's side
  window.kenpoHost = {
    draw(rgba) {
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      kenpo.frame++;
    },
    polled() { kenpo.polls++; },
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
    const frame = document.getElementById('printout');
    const doc = frame.contentDocument;
    if (!doc) return false;
    doc.open();
    doc.write(printedDocument(title, chars, pages));
    doc.close();
    kenpo.printed++;
    // The print dialog once the program is back in its wait.
    setTimeout(() => {
      try { frame.contentWindow.print(); } catch (e) { say('The browser cannot print: ' + e); }
      typing.focus({ preventScroll: true });
    }, 0);
    return true;
  }

  // ------------------------------------------------------------ input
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

  document.addEventListener('keydown', e => {
    if (audio && audio.state === 'suspended') audio.resume();
    // Typing goes to the text field whatever was clicked last (the full-screen
    // button, the page around the picture).
    if (document.activeElement !== typing) typing.focus({ preventScroll: true });
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (e.isComposing || e.keyCode === 229 || e.altKey || e.metaKey) return;  // the input method's, the system's
    if (!running()) return;
    if (withString(e.key, p => module._web_key(p, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0))) {
      e.preventDefault();  // a key of the map: no browser action, no text
      wake();
    }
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
  canvas.addEventListener('focus', () => typing.focus({ preventScroll: true }));

  function pixel(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) / (r.width / W));
    const y = Math.floor((e.clientY - r.top) / (r.height / H));
    return [Math.min(W - 1, Math.max(0, x)), Math.min(H - 1, Math.max(0, y))];
  }
  canvas.addEventListener('mousemove', e => {
    if (running()) {
      module._web_mouse_move(...pixel(e));
      wake();
    }
  });
  canvas.addEventListener('mousedown', e => {
    e.preventDefault();  // the text field keeps the focus
    typing.focus({ preventScroll: true });
    if (audio && audio.state === 'suspended') audio.resume();
    if (running() && (e.button === 0 || e.button === 2)) {
      module._web_mouse_button(e.button === 0 ? 0 : 1, 1, ...pixel(e));
      wake();
    }
  });
  addEventListener('mouseup', e => {
    if (running() && (e.button === 0 || e.button === 2)) {
      module._web_mouse_button(e.button === 0 ? 0 : 1, 0, ...pixel(e));
      wake();
    }
  });
  canvas.addEventListener('contextmenu', e => e.preventDefault());

  // ------------------------------------------------------------ the programs
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error('cannot load ' + src));
      document.body.appendChild(s);
    });
  }

  function finish(text) {
    module = null;
    kenpo.program = 'done';
    say(text);
  }

  function ended(index, status) {
    module = null;
    kenpo.statuses.push(status);
    const name = programs[index];
    if (status !== 0) {
      finish(name + ' ended with status ' + status + '.');
    } else if (index + 1 < programs.length) {
      setTimeout(() => play(index + 1), 0);
    } else {
      finish(programs.length > 1 ? 'The course has ended. Reload the page to play it again.' : name + ' has ended.');
    }
  }

  function play(index) {
    const name = programs[index];
    kenpo.program = name;
    say(name + ' …');
    const args = ['--start-time', startTime || String(Math.floor(Date.now() / 1000))];
    if (name === 'qm417dem') args.push(...COURSE);
    const config = {
      arguments: args,
      print: text => console.log(name + ': ' + text),
      printErr: text => console.warn(name + ': ' + text),
      onExit: status => ended(index, status),
      onAbort: what => { kenpo.statuses.push(134); finish(name + ' failed: ' + what); },
    };
    module = config;  // the factory makes this object the module
    loadScript(name + '.js')
      .then(() => window['kenpo_' + name](config))
      .then(() => { if (kenpo.program === name) say(name); })
      .catch(err => { kenpo.statuses.push(1); finish(String(err.message || err)); });
  }

  fit();
  typing.focus({ preventScroll: true });
  if (asked !== null && !PROGRAMS.includes(asked)) finish('No program ' + asked + ': the programs are ' + PROGRAMS.join(', ') + '.');
  else if (startTime === undefined) finish('start-time is a number of seconds.');
  else if (scale === undefined) finish('scale is a whole number from 1 to 16.');
  else play(0);
})();
