// What the probe receives from the keyboard, the mouse and typed text, in three
// hosts: the headless host's script (the key names themselves: what a key map
// must deliver), the page in Chromium (?program=probe, real DOM events from the
// DevTools protocol) and the SDL window under X (xdotool). Each key of the map
// that a page can have, typed text (Japanese too, once and not twice), and
// clicks on the corners of a cell at two scales must reach the probe alike.
//
// node input.js --web DIR --probe-web DIR --modules NODE_MODULES --probe PROGRAM --out DIR [--window yes] [--browser no]
// (--probe-web: the folder of the probe's page files, beside the page's folder)
// (--window yes: also the window, under tests/support/xserver.sh 1400x900x24;
// --browser no: the window alone)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync, execFileSync } = require('child_process');
const lib = require('./lib');

// The keys of the map: the headless name, the browser's key (with modifiers) and
// xdotool's. F11 is the browser's own (full screen), and F12 the window's snapshot.
const keys = [
    ['Return', 'Enter', 'Return'], ['Esc', 'Escape', 'Escape'], ['Space', 'Space', 'space'],
    ['Tab', 'Tab', 'Tab'], ['BS', 'Backspace', 'BackSpace'],
    ['Up', 'ArrowUp', 'Up'], ['Down', 'ArrowDown', 'Down'], ['Left', 'ArrowLeft', 'Left'], ['Right', 'ArrowRight', 'Right'],
    ['RollUp', 'PageDown', 'Next'], ['RollDown', 'PageUp', 'Prior'], ['Ins', 'Insert', 'Insert'], ['Del', 'Delete', 'Delete'],
    ['Home', 'Home', 'Home'], ['ShiftHome', 'Shift+Home', 'shift+Home'], ['Help', 'End', 'End'],
    ['Stop', 'Pause', 'Pause'], ['CtrlC', 'Control+KeyC', 'ctrl+c'],
    // What the page names for CTRL+f·4 where the browser keeps Ctrl+F4 (closing the tab).
    ['CtrlF4', 'Control+Shift+F4', 'ctrl+shift+F4'],
];
for (let i = 1; i <= 10; i++) {
    keys.push([`F${i}`, `F${i}`, `F${i}`]);
    keys.push([`ShiftF${i}`, `Shift+F${i}`, `shift+F${i}`]);
    keys.push([`CtrlF${i}`, `Control+F${i}`, `ctrl+F${i}`]);
}

// Typed text: how the browser delivers it (key presses, an IME's composition
// committed, or text inserted as an IME or a paste does) and the text.
const texts = [
    ['keys', 'a'], ['keys', 'Z'], ['keys', '7'], ['keys', '!'], ['keys', '~'],
    ['ime', '憲法'], ['insert', 'ア'], ['insert', 'ｱ'], ['ime', '「権利」'],
];

// Clicks on the corners of the cell at column 11, row 6 (pixels x 80 ... 87,
// y 80 ... 95, counted from 0), on the first pixel of the cell diagonally past
// it, and on the screen's last and first pixels: at each scale on the first or
// the last pixel of the page within the screen pixel (edge 0 or 1); at the sizes
// the page chooses itself (no ?scale), a quarter of a page pixel (or of the
// screen pixel, if that is smaller) inside the screen pixel's edge. On a touch
// screen the left clicks are taps and the right one a long press.
const corners = [
    { px: [80, 80], edge: 0, button: 'left' }, { px: [87, 95], edge: 1, button: 'left' },
    { px: [88, 96], edge: 0, button: 'left' }, { px: [639, 399], edge: 1, button: 'right' },
    { px: [0, 0], edge: 0, button: 'left' },
];

function cases(withKeys, scale, touch = false) {
    const list = [];
    if (withKeys) {
        for (const [name, browserKey, xdoKey] of keys)
            list.push({ what: `key ${name}`, script: [`key ${name}`], browser: { key: browserKey }, xdo: ['key', '--clearmodifiers', xdoKey] });
        for (const [how, text] of texts)
            list.push({ what: `text "${text}" (${how})`, script: [`type ${text}`], browser: { how, text }, xdo: null });
    }
    for (const c of corners) {
        if (!scale) {
            list.push({ what: `${touch ? (c.button === 'left' ? 'tap' : 'long press') : `${c.button} click`} at the ` +
                `${c.edge ? 'far' : 'near'} edge of pixel ${c.px} (the page's own size)`,
                script: [`movepx ${c.px[0]} ${c.px[1]}`, touch && c.button === 'left' ? 'tap' : `click ${c.button}`],
                browser: { edge: c.edge, px: c.px, button: c.button, touch }, xdo: null });
            continue;
        }
        const at = c.px.map((p) => p * scale + c.edge * (scale - 1));
        list.push({ what: `${c.button} click at ${at} (scale ${scale}) on pixel ${c.px}`,
            script: [`movepx ${c.px[0]} ${c.px[1]}`, `click ${c.button}`], browser: { click: at, button: c.button },
            xdo: ['mousemove', '--window', '%WID', String(at[0]), String(at[1]), 'click', c.button === 'left' ? '1' : '3'] });
    }
    return list;
}

// Where a case of the page's own size touches the page: near (edge 0) or far
// (edge 1) inside the screen pixel px of the canvas at rect.
function edgePoint(rect, b) {
    const s = rect.w / 640, t = rect.h / 400;
    const dx = Math.min(0.25, s / 4), dy = Math.min(0.25, t / 4);
    return [rect.x + (b.edge ? (b.px[0] + 1) * s - dx : b.px[0] * s + dx),
        rect.y + (b.edge ? (b.px[1] + 1) * t - dy : b.px[1] * t + dy)];
}

const probeLine = /^(ready|key |text |click )/;

// The headless host's lines for each case, and its picture at the end. Every
// key and click gives one line, every character typed one: the transcript is cut
// into the cases' shares by those counts.
function headless(probe, list) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kenpo-probe-'));
    try {
        const lines = [];
        for (const c of list) lines.push(...c.script);
        lines.push('snap final');
        fs.writeFileSync(path.join(work, 'probe.script'), lines.join('\n') + '\n');
        const r = spawnSync(probe, ['--script', path.join(work, 'probe.script'), '--snap-dir', work], { encoding: 'utf8' });
        if (r.status !== 3) throw new Error(`the headless probe ended with status ${r.status}: ${r.stderr}`);
        const out = r.stdout.split('\n').filter((l) => probeLine.test(l));
        if (out[0] !== 'ready') throw new Error(`the headless probe began with ${JSON.stringify(out[0])}, not "ready"`);
        let at = 1;
        for (const c of list) {
            const n = c.browser.text ? [...c.browser.text].length : 1;
            c.want = out.slice(at, at + n);
            at += n;
        }
        if (at !== out.length) throw new Error(`the headless probe showed ${out.length - 1} events for ${at - 1} sent: ${out.join(' | ')}`);
        return lib.readPng(fs.readFileSync(path.join(work, 'final.png'))).rgba;
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

// Plays the cases into a host and returns what differed from the headless host.
// host: { name, lines() (the probe's lines so far), send(case), settle() }.
async function play(host, list) {
    const end = Date.now() + 60000;
    while (!host.lines().length && Date.now() < end) await lib.sleep(50);
    if (host.lines()[0] !== 'ready') return [`${host.name}: the probe did not start: ${JSON.stringify(host.lines())}`];
    const failures = [];
    let have = 1;
    for (const c of list) {
        await host.send(c);
        const want = have + c.want.length, until = Date.now() + 10000;
        while (host.lines().length < want && Date.now() < until) await lib.sleep(20);
        await host.settle();
        const got = host.lines().slice(have);
        have += got.length;
        if (JSON.stringify(got) !== JSON.stringify(c.want))
            failures.push(`${host.name}: ${c.what}: the probe got [${got.join(', ')}], the headless host [${c.want.join(', ')}]`);
    }
    return failures;
}

async function browserHost(page, cdp, scale, viewport) {
    const rect = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
    if (scale && (rect.w !== 640 * scale || rect.h !== 400 * scale))
        throw new Error(`?scale=${scale}: the canvas is shown at ${rect.w} x ${rect.h}, not ${640 * scale} x ${400 * scale}`);
    let polls = 0;
    return {
        name: `browser at ${scale ? `?scale=${scale}` : `${rect.w} x ${rect.h}`} in ${viewport.join(' x ')}`,
        // The page puts a program's standard output on the console, a line
        // at a time, after the program's name.
        lines: () => page.consoleLines.map((l) => l.replace(/^probe: /, '')).filter((l) => probeLine.test(l)),
        async send(c) {
            const b = c.browser;
            if (b.key) {
                const parts = b.key.split('+'), key = parts.pop();
                for (const m of parts) await page.keyboard.down(m);
                await page.keyboard.press(key);
                for (const m of parts.reverse()) await page.keyboard.up(m);
            } else if (b.how === 'keys') {
                await page.keyboard.type(b.text);
            } else if (b.how === 'ime') {
                // A composition shown, changed, then committed, as an IME does.
                const reading = b.text.length > 1 ? b.text.slice(0, -1) : b.text;
                await cdp.send('Input.imeSetComposition', { text: reading, selectionStart: reading.length, selectionEnd: reading.length });
                await cdp.send('Input.imeSetComposition', { text: b.text, selectionStart: b.text.length, selectionEnd: b.text.length });
                await cdp.send('Input.insertText', { text: b.text });
            } else if (b.how === 'insert') {
                await cdp.send('Input.insertText', { text: b.text });
            } else if (b.click) {
                await page.mouse.move(rect.x + b.click[0], rect.y + b.click[1]);
                await page.mouse.down({ button: b.button });
                await page.mouse.up({ button: b.button });
            } else if (b.touch) {
                // Through the protocol itself: a finger's place is known to a
                // fraction of a CSS pixel (puppeteer's touch screen rounds it).
                const [x, y] = edgePoint(rect, b);
                const n = (await lib.kenpo(page)).longPresses;
                await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
                // A long press: held still until the page has taken it for one.
                if (b.button !== 'left') await lib.waitKenpo(page, (k) => k.longPresses > n, 'a long press', 30000);
                await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
            } else if (b.px) {
                const [x, y] = edgePoint(rect, b);
                await page.mouse.move(x, y);
                await page.mouse.down({ button: b.button });
                await page.mouse.up({ button: b.button });
            }
            polls = (await lib.kenpo(page)).polls;
        },
        // The program has polled a few times since: anything else the input gave
        // has reached it.
        async settle() {
            await lib.waitKenpo(page, (k) => k.polls >= polls + 5, 'the probe to poll again', 10000);
        },
    };
}

// The canvas as the page shows it: each of its pixels a square of scale x scale
// whole pixels of the page, none blurred or shifted.
async function shownSharp(page, pixels, scale, viewport, out) {
    const r = await page.evaluate(() => {
        const b = document.getElementById('screen').getBoundingClientRect();
        return { x: b.left, y: b.top };
    });
    const w = 640 * scale, h = 400 * scale;
    const shot = lib.readPng(await page.screenshot({ type: 'png', clip: { x: Math.floor(r.x), y: Math.floor(r.y), width: w, height: h } }));
    const want = Buffer.alloc(w * h * 4);
    for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++) pixels.copy(want, (y * w + x) * 4, (Math.floor(y / scale) * 640 + Math.floor(x / scale)) * 4,
            (Math.floor(y / scale) * 640 + Math.floor(x / scale)) * 4 + 4);
    const d = lib.differ(shot.rgba, want, w, h);
    if (!d.count) return [];
    return [`browser at ?scale=${scale} in ${viewport.join(' x ')}: the canvas at (${r.x}, ${r.y}) is not shown sharp: ` +
        lib.writeMismatch(out, `shown-scale${scale}-${viewport[0]}`, shot.rgba, want, d, w, h, 'its picture at whole multiples')];
}

async function inBrowser(puppeteer, a, runs) {
    const failures = [];
    // The probe's files lie beside the page's folder, not in it.
    const server = await lib.serve([a.web, a['probe-web']]);
    const { browser, close } = await lib.launch(puppeteer);
    try {
        for (const { scale, list, final, viewport, device } of runs) {
            const page = await lib.openPage(browser, ...viewport, device);
            await page.goto(`${server.url}index.html?program=probe${scale ? `&scale=${scale}` : ''}`,
                { waitUntil: 'load', timeout: 60000 });
            await lib.waitKenpo(page, (k) => k.program === 'probe' && k.frame > 0, 'the probe', 60000);
            if (!scale) failures.push(...await lib.layoutFaults(page, `the probe's page in ${viewport.join(' x ')}`));
            const cdp = await page.createCDPSession();
            const f = await play(await browserHost(page, cdp, scale, viewport), list);
            failures.push(...f);
            await lib.waitIdle(page, 'the probe', 10000);
            const got = await lib.canvasPixels(page);
            if (!f.length) {
                // The text plane shows the same lines as the headless host's.
                const d = lib.differ(got, final);
                if (d.count) failures.push(lib.writeMismatch(a.out, `probe-scale${scale}-${viewport[0]}`, got, final, d));
            }
            const shown = await page.evaluate(() => window.kenpo.layout);
            if (scale) failures.push(...await shownSharp(page, got, scale, viewport, a.out));
            else if (shown.whole && shown.dpr === 1) failures.push(...await shownSharp(page, got, shown.w / 640, viewport, a.out));
            if (page.errors.length) failures.push(`browser at ?scale=${scale}: page errors: ${page.errors.join(' | ')}`);
            await page.close();
        }
    } finally {
        await close();
        server.close();
    }
    return failures;
}

// The first mapped window of that name, searched again until it is there (an
// X error of a window that closes during the search ends xdotool at once).
function findWindow(name, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const r = spawnSync('xdotool', ['search', '--onlyvisible', '--name', name], { encoding: 'utf8', timeout: 5000 });
        const w = (r.stdout || '').split('\n')[0].trim();
        if (w) return w;
        if (Date.now() > end) return null;
        spawnSync('sleep', ['0.05']);
    }
}

// Gives the window the focus and waits until the X server says it has it: a
// window not yet mapped refuses it, and keys sent then go nowhere.
function focusWindow(wid, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        spawnSync('xdotool', ['windowfocus', wid], { timeout: 5000 });
        const r = spawnSync('xdotool', ['getwindowfocus'], { encoding: 'utf8', timeout: 5000 });
        if ((r.stdout || '').trim() === wid) return true;
        if (Date.now() > end) return false;
        spawnSync('sleep', ['0.05']);
    }
}

async function inWindow(a, runs) {
    const failures = [];
    const config = fs.mkdtempSync(path.join(os.tmpdir(), 'kenpo-config-'));
    try {
        for (const { scale, list } of runs) {
            // No configuration file of the user's (its HELP and ROLL keys); a UTF-8
            // locale, in which X gives the window the text of keys that xdotool maps
            // to Japanese characters.
            const env = { ...process.env, XDG_CONFIG_HOME: config, LC_ALL: 'C.UTF-8' };
            const child = spawn(a.probe, ['--scale', String(scale)], { env, stdio: ['ignore', 'pipe', 'pipe'] });
            let out = '', err = '';
            child.stdout.on('data', (d) => { out += d; });
            child.stderr.on('data', (d) => { err += d; });
            let exited = null;
            const ended = new Promise((r) => child.on('exit', (code, sig) => r(exited = sig || code)));
            const wid = findWindow('^probe$', 60);
            if (!wid) {
                child.kill('SIGTERM');
                failures.push(`window at --scale ${scale}: no window appeared in 60 s` +
                    `${exited !== null ? ` (the probe ended with ${exited})` : ''}: ${err}`);
                continue;
            }
            const geometry = execFileSync('xdotool', ['getwindowgeometry', wid], { encoding: 'utf8' });
            if (!geometry.includes(`Geometry: ${640 * scale}x${400 * scale}`))
                failures.push(`window at --scale ${scale}: ${geometry.replace(/\s+/g, ' ')}`);
            if (!focusWindow(wid, 10)) failures.push(`window at --scale ${scale}: the window did not take the focus`);
            const lines = () => out.slice(0, out.lastIndexOf('\n') + 1).split('\n').filter((l) => probeLine.test(l));
            failures.push(...await play({
                name: `window at --scale ${scale}`,
                lines,
                send: async (c) => {
                    if (!c.browser.text) {
                        execFileSync('xdotool', c.xdo.map((x) => (x === '%WID' ? wid : x)));
                        return;
                    }
                    // xdotool types a character that the keyboard map lacks by mapping
                    // it to a spare key for a moment; when the window reads the key
                    // after the mapping is gone, the character is lost before the
                    // host sees it. A character that shows nothing is typed again
                    // (twice at most); one that shows twice stays a fault.
                    for (const ch of c.browser.text) {
                        const n = lines().length;
                        for (let attempt = 0; attempt < 3 && lines().length === n; attempt++) {
                            execFileSync('xdotool', ['type', '--delay', '300', ch]);
                            const until = Date.now() + 3000;
                            while (lines().length === n && Date.now() < until) await lib.sleep(20);
                        }
                    }
                },
                settle: () => lib.sleep(200),
            }, list));
            child.kill('SIGTERM');
            const status = await ended;
            if (status !== 0) failures.push(`window at --scale ${scale}: the probe ended with ${status} after SIGTERM: ${err}`);
        }
    } finally {
        fs.rmSync(config, { recursive: true, force: true });
    }
    return failures;
}

async function main() {
    const a = {};
    for (let i = 2; i < process.argv.length; i += 2) a[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
    for (const k of ['web', 'probe-web', 'modules', 'probe', 'out'])
        if (!a[k]) throw new Error('usage: node input.js --web DIR --probe-web DIR --modules DIR --probe PROGRAM --out DIR ' +
            `[--window yes] (no --${k})`);
        else a[k] = path.resolve(a[k]);
    fs.rmSync(a.out, { recursive: true, force: true });
    // The keys and texts once, the clicks at both scales; in the browser the
    // clicks again in a page of odd width, where centring the canvas could put it
    // on half a pixel.
    const runs = [
        { scale: 2, keys: true, viewport: [1400, 1000], window: true },
        { scale: 1, viewport: [1400, 1000], window: true },
        { scale: 2, viewport: [1401, 1001] },
        { scale: 1, viewport: [1401, 1001] },
        // The sizes the page chooses: a whole multiple, sizes between multiples,
        // a phone's width with a mouse and a phone's touch screen.
        { scale: null, viewport: [1920, 955] },
        { scale: null, viewport: [1366, 657] },
        { scale: null, viewport: [1001, 701] },
        { scale: null, viewport: [390, 844] },
        { scale: null, viewport: [390, 844], touch: true,
            device: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    ];
    for (const r of runs) {
        r.list = cases(!!r.keys, r.scale, !!r.touch);
        r.final = headless(a.probe, r.list);
    }
    const failures = [];
    if (a.browser !== 'no') failures.push(...await inBrowser(require(path.join(path.resolve(a.modules), 'puppeteer-core')), a, runs));
    if (a.window === 'yes') failures.push(...await inWindow(a, runs.filter((r) => r.window)));
    if (failures.length) throw new Error(`${failures.length} faults in what the hosts gave the probe or showed:\n  ${failures.join('\n  ')}`);
    const pages = [...new Set(runs.map((r) => r.viewport.join(' x ')))].join(' and ');
    console.log(`web input: ${keys.length} keys, ${texts.length} texts and ${corners.length} clicks at scales 1 and 2 ` +
        'and at the sizes the page chooses (taps and a long press on a touch screen) ' +
        `(${runs[0].list.length} cases at scale 2) reached the probe alike in the headless host` +
        `${a.browser !== 'no' ? `, the browser (in pages of ${pages}; its canvas shown sharp)` : ''}` +
        `${a.window === 'yes' ? ', the window' : ''}`);
}

lib.run(main);
