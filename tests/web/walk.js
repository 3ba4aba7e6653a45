// The page in a real browser: the opening, cut short with SPACE; the courseware's
// mouse question, the preface, the table of contents, the first question answered
// with a typed digit after it was printed (the job shown as a page for the print
// dialog), the follow-up menu and the quit; the ending, ended by a key. At each
// screen the page's text of the screen (its live region) reads as the headless
// host's text plane. Then the server is stopped, the page reloaded and the course
// walked again from the files the page keeps.
// Then the whole course on touch screens (a phone upright and on its side, a
// tablet, in Chromium's mobile emulation), played with taps and the on-screen
// keys alone: a tap delivers press and release together, and must still answer
// the mouse question, leave the preface and, as a double tap, open a row of the
// table of contents; the digits come from the soft keyboard, which opens only
// when its key asks for it.
// Each screen of the courseware is read from the canvas's backing store and
// compared pixel for pixel with the headless host's snapshot of the same step.
// No page asks anything of another server than its own.
//
// node walk.js --web DIR --modules NODE_MODULES --qm417dem PROGRAM --course DIR --out DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const lib = require('./lib');

const START_TIME = 1767225600;

// The walk through the courseware: the headless step, what the browser does for it,
// and the snapshot of the screen that follows (null: not compared).
const walk = [
    { script: null, snap: 'mouse' },  // the mouse question, the first screen
    { script: 'key Return', press: 'Enter', snap: 'preface' },  // yes: the preface
    { script: 'key Return', press: 'Enter', snap: 'toc' },  // the table of contents
    { script: 'key Return', press: 'Enter', snap: 'question' },  // the first question
    { script: 'key F6', press: 'F6', snap: 'paper' },  // print: "用紙をセットして下さい"
    { script: 'key Return\nwait 100', press: 'Enter', snap: null, printed: 1 },  // yes: the job is kept (the print dialog)
    { script: 'key Return\nwait 100', press: 'Enter', snap: 'printed' },  // the box closed: the question as before
    { script: 'type 2', type: '2', snap: 'answered' },  // answered: the comment on choice 2
    { script: 'key Esc', press: 'Escape', snap: 'menu' },  // the follow-up menu
    { script: 'type 5', type: '5', snap: 'quit' },  // "プログラム終了": are you sure?
    { script: 'key Return', press: 'Enter', snap: null },  // yes: the courseware ends
];

// The touch walk: taps at the centre of text cells (the headless step moves the
// pointer there and taps; a double tap is two taps in a row), keys of the
// on-screen bar (by the page's key name) and text from the soft keyboard.
const touchWalk = [
    { script: null, snap: 'touch-mouse' },
    { script: 'move 34 14\ntap', taps: [[34, 14]], snap: 'touch-preface' },  // "は　い"
    { script: 'move 5 10\ntap', taps: [[5, 10]], snap: 'touch-toc' },  // past the preface
    { script: 'move 45 6\ntap\ntap', taps: [[45, 6], [45, 6]], snap: 'touch-question' },  // a row opened
    { script: 'key F6', bar: 'F6', snap: 'touch-paper' },
    { script: 'key Return\nwait 100', bar: 'Enter', snap: null, printed: 1 },
    { script: 'key Return\nwait 100', bar: 'Enter', snap: 'touch-printed' },
    { script: 'type 2', soft: '2', snap: 'touch-answered' },
    // The answer window dragged by its top row, a long press in it (the right
    // button: help), help left with ESC.
    { drag: [[10, 20], [24, 12]], snap: 'touch-dragged' },
    { hold: [30, 14], snap: 'touch-help' },
    { script: 'key Esc', bar: 'Escape', snap: 'touch-help-left' },
    { script: 'key Esc', bar: 'Escape', snap: 'touch-menu' },
    { script: 'type 5', soft: '5', snap: 'touch-quit' },
    { script: 'key Return', bar: 'Enter', snap: null },
];

// The touch screens: a phone upright and on its side, a tablet.
const devices = [
    { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
    { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

function args() {
    const a = {};
    for (let i = 2; i < process.argv.length; i += 2) a[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
    for (const k of ['web', 'modules', 'qm417dem', 'course', 'out'])
        if (!a[k]) throw new Error(`usage: node walk.js --web DIR --modules DIR --qm417dem PROGRAM --course DIR --out DIR (no --${k})`);
        else a[k] = path.resolve(a[k]);
    return a;
}

// The headless host's snapshots of a walk, by name.
function headlessSnapshots(a, walk) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kenpo-walk-'));
    try {
        const lines = [];
        for (const s of walk) {
            if (s.script) lines.push(s.script);
            if (s.snap) lines.push(`snap ${s.snap}`);
        }
        fs.writeFileSync(path.join(work, 'walk.script'), lines.join('\n') + '\n');
        fs.mkdirSync(path.join(work, 'learner'));
        const files = ['k38text.dat', 'k38text.idx', 'k38cntnt.mai', 'k38cntnt.apd'].map((f) => path.join(a.course, f));
        const r = spawnSync(a.qm417dem, ['--script', path.join(work, 'walk.script'), '--snap-dir', work,
            '--start-time', String(START_TIME), ...files],
            { cwd: path.join(work, 'learner'), encoding: 'utf8', env: { ...process.env, XDG_DOCUMENTS_DIR: work } });
        if (r.status !== 0 && r.status !== 3)  // 3: a walk that leaves the courseware running
            throw new Error(`the headless walk ended with status ${r.status}${r.error ? ` (${r.error.message})` : ''}: ${r.stderr}`);
        const snaps = { text: {} };
        for (const s of walk) {
            if (!s.snap) continue;
            snaps[s.snap] = lib.readPng(fs.readFileSync(path.join(work, `${s.snap}.png`))).rgba;
            snaps.text[s.snap] = fs.readFileSync(path.join(work, `${s.snap}.txt`), 'utf8');
        }
        return snaps;
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

// The files under dir, relative to it.
function files(dir, sub = '') {
    return fs.readdirSync(path.join(dir, sub), { withFileTypes: true })
        .flatMap((e) => (e.isDirectory() ? files(dir, path.join(sub, e.name)) : [path.join(sub, e.name)]));
}

// Waits until the canvas shows the headless snapshot, and the page's text of the
// screen reads as the headless text plane; on a timeout writes both pictures and
// their difference into out and fails.
async function expectScreen(page, name, want, out, timeoutMs, wantText) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const got = await lib.canvasPixels(page);
        const d = lib.differ(got, want);
        if (d.count === 0) break;
        if (Date.now() > end) {
            const k = await lib.kenpo(page);
            throw new Error(`${lib.writeMismatch(out, name, got, want, d)} (window.kenpo: ${JSON.stringify(k)})`);
        }
        await lib.sleep(100);
    }
    if (wantText === undefined) return;
    // The text plane's 25 rows, trailing blanks dropped, a line each.
    const lines = wantText.replace(/\n$/, '');
    for (;;) {
        const t = await page.evaluate(() => {
            const e = document.getElementById('screenText');
            return { text: e.textContent, live: e.getAttribute('aria-live') };
        });
        if (t.live !== 'polite' && t.live !== 'assertive') throw new Error(`${name}: the screen's text is no live region`);
        if (t.text === lines) return;
        if (Date.now() > end) {
            throw new Error(`${name}: the page's text of the screen is\n${t.text}\nnot the headless text plane\n${lines}`);
        }
        await lib.sleep(100);
    }
}

// The box after a job was printed says that the print dialog opened on it, and
// names the job (a course question's: 問題-NN); not that a file was saved.
async function printedBox(page, what) {
    const said = await page.evaluate(() => document.getElementById('screenText').textContent);
    const lines = said.split('\n'), at = lines.findIndex((l) => l.includes('印刷の画面を開きました'));
    if (at < 0 || !/問題-[0-9]{2}/.test(lines[at + 1] || '') || said.includes('印刷内容を保存しました'))
        throw new Error(`${what}: the box after printing says\n${said}`);
}

// The page is called by the program it plays.
async function caption(page, what, want) {
    const title = await page.title();
    if (title !== want) throw new Error(`${what}: the page is called "${title}", not "${want}"`);
}

// The centre of an element of the page, for a tap.
async function centre(page, selector) {
    const r = await page.evaluate((sel) => {
        const e = document.querySelector(sel);
        if (!e) return null;
        const b = e.getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height / 2, shown: b.width > 0 && b.height > 0 };
    }, selector);
    if (!r || !r.shown) throw new Error(`no ${selector} shown on the page`);
    return r;
}

async function tapKey(page, name) {
    const r = await centre(page, `#keys button[data-key="${name}"]`);
    await page.touchscreen.tap(r.x, r.y);
}

// The whole course on a touch screen, played with taps and the on-screen keys.
async function touchWalkOn(browser, server, a, out, device) {
    const what = `${device.width} x ${device.height}`;
    const page = await lib.openPage(browser, 0, 0, device);
    await page.goto(`${server.url}index.html?start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.program === 'k38open' && k.frame > 0, `${what}: the opening's first frame`, 60000);
    const faults = await lib.layoutFaults(page, what);
    if (faults.length) throw new Error(faults.join('; '));
    const arrangement = await page.evaluate(() => window.kenpo.layout.arrangement);
    const want = device.width > device.height ? 'beside' : 'below';
    if (arrangement !== want) throw new Error(`${what}: the keys are ${arrangement} the picture, not ${want} it`);
    // Each tap at the whole CSS pixel nearest the centre of its cell; the headless
    // walk taps the screen pixel under it (a picture smaller than the screen has
    // pixels no tap can name).
    const r = await page.evaluate(() => {
        const b = document.getElementById('screen').getBoundingClientRect();
        return { left: b.left, top: b.top, sx: b.width / 640, sy: b.height / 400 };
    });
    const place = ([col, row]) => {
        const x = Math.round(r.left + ((col - 1) * 8 + 4.5) * r.sx), y = Math.round(r.top + ((row - 1) * 16 + 8.5) * r.sy);
        return { x, y, px: [Math.floor((x - r.left) / r.sx), Math.floor((y - r.top) / r.sy)] };
    };
    const steps = touchWalk.map((s) => {
        if (s.taps) {
            const taps = s.taps.map(place);
            return { ...s, taps, script: taps.map((t) => `movepx ${t.px[0]} ${t.px[1]}\ntap`).join('\n') };
        }
        if (s.drag) {
            const [from, to] = s.drag.map(place);
            return { ...s, from, to, script: `movepx ${from.px[0]} ${from.px[1]}\npress left\n` +
                `movepx ${to.px[0]} ${to.px[1]}\nrelease left` };
        }
        if (s.hold) {
            const at = place(s.hold);
            return { ...s, at, script: `movepx ${at.px[0]} ${at.px[1]}\nclick right` };
        }
        return s;
    });
    const snaps = headlessSnapshots(a, steps);
    await tapKey(page, ' ');
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem' && k.frame > 0, `${what}: the courseware after SPACE`, 60000);
    for (const s of steps) {
        for (const t of s.taps || []) await page.touchscreen.tap(t.x, t.y);
        if (s.from) {
            // A finger moved in steps, as a touch screen reports it.
            await page.touchscreen.touchStart(s.from.x, s.from.y);
            for (let i = 1; i <= 8; i++) {
                await page.touchscreen.touchMove(s.from.x + (s.to.x - s.from.x) * i / 8, s.from.y + (s.to.y - s.from.y) * i / 8);
                await lib.sleep(20);
            }
            await page.touchscreen.touchEnd();
        }
        if (s.at) {
            // Held still until the page has taken it for a long press.
            const n = (await lib.kenpo(page)).longPresses;
            await page.touchscreen.touchStart(s.at.x, s.at.y);
            await lib.waitKenpo(page, (k) => k.longPresses > n, `${what}: a long press`, 30000);
            await page.touchscreen.touchEnd();
        }
        if (s.bar) await tapKey(page, s.bar);
        if (s.soft) {
            const before = await page.evaluate(() => ({ focused: document.activeElement.id, times: window.kenpo.typingFocused }));
            if (before.focused === 'typing') throw new Error(`${what}: the soft keyboard was open before it was asked for`);
            const r = await centre(page, '#softKeyboard');
            await page.touchscreen.tap(r.x, r.y);
            const open = await page.evaluate(() => document.activeElement.id);
            if (open !== 'typing') throw new Error(`${what}: the key 文字 did not open the soft keyboard (focus on ${open})`);
            await page.keyboard.type(s.soft);
            await page.touchscreen.tap(r.x, r.y);
            const closed = await page.evaluate(() => document.activeElement.id);
            if (closed === 'typing') throw new Error(`${what}: the key 文字 did not close the soft keyboard`);
        }
        if (s.printed) {
            await lib.waitKenpo(page, (k) => k.printed === s.printed, `${what}: printed page ${s.printed}`, 30000);
            await lib.waitIdle(page, `${what}: the box after printing`, 30000);
            await printedBox(page, what);
        }
        if (s.snap) await expectScreen(page, `${s.snap}-${device.width}`, snaps[s.snap], out, 30000, snaps.text[s.snap]);
    }
    const f0 = (await lib.waitKenpo(page, (k) => k.program === 'k38eend2', `${what}: the ending`, 60000)).frame;
    await lib.waitKenpo(page, (k) => k.program === 'k38eend2' && k.frame > f0, `${what}: the ending's picture`, 60000);
    await tapKey(page, 'Enter');
    const k = await lib.waitKenpo(page, (k) => k.program === 'done', `${what}: the end after RETURN in the ending`, 60000);
    if (JSON.stringify(k.statuses) !== '[0,0,0]') throw new Error(`${what}: the programs ended with ${JSON.stringify(k.statuses)}`);
    const opened = await page.evaluate(() => window.kenpo.typingFocused);
    const asked = touchWalk.filter((s) => s.soft).length;
    if (opened !== asked) throw new Error(`${what}: the soft keyboard opened ${opened} times for ${asked} asks`);
    const scrolled = await page.evaluate(() => [scrollX, scrollY, visualViewport ? visualViewport.scale : 1]);
    if (scrolled[0] || scrolled[1] || scrolled[2] !== 1) throw new Error(`${what}: the page scrolled or zoomed: ${scrolled}`);
    if (page.errors.length) throw new Error(`${what}: the touch page had errors: ${page.errors.join(' | ')}`);
    const away = lib.elsewhere(page, server);
    if (away.length) throw new Error(`${what}: the page asked other servers: ${away.join(', ')}`);
    await page.close();
}

// The switch to whole multiples only, in a page where the picture is between
// two: it changes the picture at once, and a reload keeps it.
async function wholeSwitch(browser, server) {
    const page = await lib.openPage(browser, 1366, 657);
    await page.goto(`${server.url}index.html?program=k38open&start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.frame > 0, 'the opening in 1366 x 657', 60000);
    const shown = () => page.evaluate(() => window.kenpo.layout);
    const faults = [];
    const want = async (whole, what) => {
        const l = await shown();
        if (l.whole !== whole) faults.push(`${what}: the picture is ${l.whole ? '' : 'not '}a whole multiple (${JSON.stringify(l)})`);
        faults.push(...await lib.layoutFaults(page, `1366 x 657, ${what}`));
    };
    await want(false, 'at first');
    await page.click('#whole');
    await want(true, 'whole multiples asked for');
    await page.reload({ waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.frame > 0, 'the opening reloaded', 60000);
    await want(true, 'reloaded');
    await page.click('#whole');
    await want(false, 'whole multiples no longer asked for');
    await page.close();
    if (faults.length) throw new Error(faults.join('; '));
}

// The selected row of the table of contents, as the page says it, before and
// after ↓. Leaving the page asks first during an examination, and not before
// it: the courseware's table of contents, then its mock examination (the row of the
// table that holds "予想問題", opened with a double click), with its clock.
async function leavingAsks(browser, server) {
    const page = await lib.openPage(browser, 1400, 1000);
    const asked = [];
    page.on('dialog', (d) => { asked.push(d.type()); d.accept().catch(() => {}); });
    await page.goto(`${server.url}index.html?program=qm417dem&start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem' && k.frame > 0, 'the courseware', 60000);
    for (const key of ['Enter', 'Enter']) {
        await lib.waitIdle(page, 'the courseware', 30000);
        await page.keyboard.press(key);
    }
    await lib.waitIdle(page, 'the table of contents', 30000);
    // The page says which row of the table is selected, and follows the bar.
    const selected = () => page.evaluate(() => ({ said: document.getElementById('selectedText').textContent,
        text: window.kenpo.text }));
    const first = await selected();
    await page.keyboard.press('ArrowDown');
    await lib.waitIdle(page, 'the table of contents', 30000);
    const second = await selected();
    for (const s of [first, second]) {
        const m = s.said.match(/^選択中 \(selected\): (.+)$/);
        if (!m || !s.text.includes(m[1])) throw new Error(`on the table of contents the page says "${s.said}" is selected`);
    }
    if (first.said === second.said) throw new Error(`↓ on the table of contents left "${first.said}" selected`);
    const where = await page.evaluate(() => {
        const rows = window.kenpo.text.split('\n');
        for (let r = 0; r < rows.length; r++) {
            const i = rows[r].indexOf('予想問題');
            if (i >= 0) {
                // Columns: a character outside ASCII takes two.
                let col = 0;
                for (const ch of rows[r].slice(0, i)) col += ch.charCodeAt(0) < 0x80 ? 1 : 2;
                const b = document.getElementById('screen').getBoundingClientRect();
                return { x: b.left + (col * 8 + 4) * b.width / 640, y: b.top + (r * 16 + 8) * b.height / 400 };
            }
        }
        return null;
    });
    if (!where) throw new Error('no row of the table of contents holds 予想問題');
    const before = await page.evaluate(() => window.kenpo.examination);
    if (before) throw new Error('the table of contents counts as an examination');
    await page.mouse.click(where.x, where.y, { clickCount: 1 });
    await page.mouse.click(where.x, where.y, { clickCount: 2 });
    await lib.waitIdle(page, 'the examination\'s start', 30000);
    await page.keyboard.press('Enter');
    await lib.waitKenpo(page, (k) => k.examination, 'the examination with its clock', 30000);
    await page.reload({ waitUntil: 'load', timeout: 60000 });
    if (asked.join() !== 'beforeunload') throw new Error(`a reload during the examination asked ${JSON.stringify(asked)}`);
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem' && k.frame > 0, 'the courseware reloaded', 60000);
    await page.reload({ waitUntil: 'load', timeout: 60000 });
    if (asked.length !== 1) throw new Error(`a reload outside an examination asked ${JSON.stringify(asked)}`);
    await page.close();
}

// The learner's record as the page shows it, once the courseware has started:
// at least `answered` questions answered, kept in the browser's storage across
// reloads. A build whose programs keep no state shows none and says nothing.
async function keptRecord(page, what, answered) {
    await page.waitForFunction(() => window.kenpo.state !== 'unasked', { polling: 50, timeout: 30000 });
    const state = await page.evaluate(() => window.kenpo.state);
    if (state === 'unbuilt') return false;
    if (state !== 'kept') throw new Error(`${what}: the learner's state is "${state}" in a browser with storage`);
    if (!answered) return true;
    const end = Date.now() + 30000;
    for (;;) {
        const h = await page.evaluate(() => ({ history: window.kenpo.history, shown: !document.getElementById('history').hidden,
            text: document.getElementById('history').textContent }));
        if (h.history && h.history.answered >= answered && h.shown && h.text.includes('学習の記録')) return true;
        if (Date.now() > end) throw new Error(`${what}: the record shows ${JSON.stringify(h)}, not ${answered} answered`);
        await lib.sleep(100);
    }
}

// A browser that gives the page no storage: the page says so once, and the
// courseware plays without a state (a question answered, and its end).
async function withoutStorage(browser, server) {
    const page = await lib.openPage(browser, 1400, 1000);
    await page.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { value: undefined }); });
    await page.goto(`${server.url}index.html?program=qm417dem&start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem' && k.frame > 0, 'the courseware without storage', 60000);
    const state = await page.evaluate(() => window.kenpo.state);
    if (state === 'unbuilt') {
        await page.close();
        return false;
    }
    if (state !== 'none') throw new Error(`without storage the learner's state is "${state}"`);
    // The walk's keys: the first question answered, the menu, the quit.
    for (const [key, typed] of [['Enter'], ['Enter'], ['Enter'], ['2', true], ['Escape'], ['5', true], ['Enter']]) {
        await lib.waitIdle(page, 'the courseware without storage', 30000);
        if (typed) await page.keyboard.type(key);
        else await page.keyboard.press(key);
    }
    const k = await lib.waitKenpo(page, (k) => k.program === 'done', 'the courseware\'s end without storage', 60000);
    const notes = await page.evaluate(() => [...document.querySelectorAll('#noStorage')].map((e) => e.textContent));
    if (notes.length !== 1 || !notes[0].includes('記録を保存できません'))
        throw new Error(`without storage the page said ${JSON.stringify(notes)}`);
    if (JSON.stringify(k.statuses) !== '[0]') throw new Error(`without storage the courseware ended with ${k.statuses}`);
    await page.close();
    return true;
}

// A new build on the server: the page that the old build's worker keeps plays on
// until the new worker has every file, then the new build alone (its page and
// its script together, never one of each), and the old cache is gone.
async function newBuild(browser, web) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kenpo-build-'));
    try {
        for (const f of files(web)) if (!/\.(gz|br)$/.test(f)) fs.copyFileSync(path.join(web, f), path.join(dir, f));
        const server = await lib.serve(dir);
        const page = await lib.openPage(browser, 1400, 1000);
        try {
            // The page once it plays (a worker taking over reloads it first).
            const load = async (what) => {
                await page.goto(`${server.url}index.html?program=k38eend2&start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
                const end = Date.now() + 60000;
                for (;;) {
                    try {
                        const b = await page.evaluate(() => ({ playing: !!(window.kenpo && window.kenpo.frame > 0),
                            html: !!document.querySelector('meta[name="kenpo-test-build"]'), script: window.kenpoTestBuild === 2 }));
                        if (b.playing) return b;
                    } catch (e) {
                        if (!/context was destroyed|navigation/i.test(String(e))) throw e;
                    }
                    if (Date.now() > end) throw new Error(`waited 60 s for ${what} to play`);
                    await lib.sleep(50);
                }
            };
            await load('the old build');
            await lib.waitKenpo(page, (k) => k.offline === 'ready', 'the old build\'s worker', 60000);
            // The new build: another page, script and worker.
            const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
            fs.writeFileSync(path.join(dir, 'index.html'), html.replace('<head>', '<head>\n<meta name="kenpo-test-build" content="2">'));
            fs.appendFileSync(path.join(dir, 'page.js'), '\nwindow.kenpoTestBuild = 2;\n');
            const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
            fs.writeFileSync(path.join(dir, 'sw.js'), sw.replace(/const VERSION = '[^']*'/, "const VERSION = 'second-build'"));
            // Loads until the new build plays, each once the browser has looked
            // for a new worker and it has its files (it waits then).
            const seen = [], end = Date.now() + 120000;
            while (Date.now() < end) {
                const b = await load(`load ${seen.length + 1} after the new build`);
                seen.push(b);
                if (b.html !== b.script) throw new Error(`a page of one build with the script of the other: ${JSON.stringify(seen)}`);
                if (b.html) break;
                await page.waitForFunction(async () => {
                    const r = await navigator.serviceWorker.getRegistration();
                    return !!(r && r.waiting);
                }, { polling: 100, timeout: 60000 }).catch(() => {});
            }
            if (!seen[seen.length - 1].html) throw new Error(`the new build never took over: ${JSON.stringify(seen)}`);
            const names = await page.evaluate(() => caches.keys());
            if (JSON.stringify(names) !== '["kenpo-second-build"]') throw new Error(`the caches after the new build: ${names}`);
            return seen.length;
        } finally {
            await page.close();
            server.close();
        }
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// The keyboard walk through the course on page (loaded at the opening already).
async function keyWalk(page, snaps, out, what, kept = 0) {
    await page.keyboard.press('Space');
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem', `${what}: the courseware after SPACE in the opening`, 60000);
    await caption(page, what, '憲法 — 問題演習');
    await keptRecord(page, what, kept);
    for (const s of walk) {
        if (s.press) await page.keyboard.press(s.press);
        if (s.type) await page.keyboard.type(s.type);
        if (s.printed) {
            await lib.waitKenpo(page, (k) => k.printed === s.printed, `${what}: printed page ${s.printed}`, 30000);
            // The saved box drops a key that comes before it is up: the next key
            // waits until the program waits on it.
            await lib.waitIdle(page, `${what}: the box after printing`, 30000);
            await printedBox(page, what);
        }
        if (s.snap) await expectScreen(page, `${what}-${s.snap}`, snaps[s.snap], out, 30000, snaps.text[s.snap]);
    }
    // The frame count goes on from program to program: the ending runs once it
    // has drawn a picture of its own.
    const f0 = (await lib.waitKenpo(page, (k) => k.program === 'k38eend2', `${what}: the ending after the quit`, 60000)).frame;
    await lib.waitKenpo(page, (k) => k.program === 'k38eend2' && k.frame > f0, `${what}: the ending's first picture`, 60000);
    await caption(page, what, '憲法 — エンディング');
    await page.keyboard.press('Enter');
    const k = await lib.waitKenpo(page, (k) => k.program === 'done', `${what}: the end after a key in the ending`, 60000);
    if (JSON.stringify(k.statuses) !== '[0,0,0]')
        throw new Error(`${what}: the programs ended with statuses ${JSON.stringify(k.statuses)}, not [0,0,0]`);
    if (page.errors.length) throw new Error(`${what}: the page had errors: ${page.errors.join(' | ')}`);
    return k;
}

async function main() {
    const a = args();
    const puppeteer = require(path.join(path.resolve(a.modules), 'puppeteer-core'));
    fs.rmSync(a.out, { recursive: true, force: true });
    const snaps = headlessSnapshots(a, walk);
    const server = await lib.serve(a.web);
    const { browser, close } = await lib.launch(puppeteer);
    try {
        await wholeSwitch(browser, server);
        await leavingAsks(browser, server);
        if (await withoutStorage(browser, server)) console.log('web without storage: said once, the courseware played');
        console.log(`web new build: taken over at load ${await newBuild(browser, a.web)}, never mixed, the old cache removed`);
        const page = await lib.openPage(browser, 1400, 1000);
        await page.goto(`${server.url}index.html?start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
        await lib.waitKenpo(page, (k) => k.program === 'k38open' && k.frame > 0, 'the opening\'s first frame', 60000);
        // The keys a browser keeps for itself are named on the page (in its help
        // panel), with what to press instead.
        const text = await page.evaluate(() => document.body.textContent);
        const unnamed = ['F11', 'Ctrl+W', 'Ctrl+T', 'Ctrl+N', 'Ctrl+F4'].filter((key) => !text.includes(key));
        if (unnamed.length) throw new Error(`the page does not name the keys the browser keeps: ${unnamed.join(', ')}`);
        const title = await page.title();
        if (title !== '憲法 — オープニング') throw new Error(`the opening's page is called "${title}"`);
        const k = await keyWalk(page, snaps, a.out, 'online');
        // The folder is what a web server is to serve: the page's files, every one
        // of them loaded on the way through the course (the precompressed copies
        // are the same files for servers that send them).
        const unused = files(a.web).filter((f) => !server.served.has(f) && !/\.(gz|br)$/.test(f));
        if (unused.length) throw new Error(`the folder ${a.web} holds ${unused.length} files that the page never loads: ` +
            `${unused.slice(0, 8).join(', ')}${unused.length > 8 ? ', …' : ''}`);
        const probe = files(a.web).filter((f) => /^probe\./.test(f));
        if (probe.length) throw new Error(`the test probe's files are in the page's folder: ${probe.join(', ')}`);
        console.log(`web walk: ${walk.filter((s) => s.snap).map((s) => s.snap).join(', ')} as the headless host ` +
            `drew them and its text plane says them; statuses ${JSON.stringify(k.statuses)}`);

        // Offline: the worker has kept the files; with the server gone a reload
        // plays the course again.
        await lib.waitKenpo(page, (k) => k.offline === 'ready', 'the page\'s worker to keep its files', 60000);
        await page.evaluate(() => navigator.serviceWorker.ready);
        const kept = await page.evaluate(async () => {
            const names = await caches.keys();
            const list = [];
            for (const n of names) for (const r of await (await caches.open(n)).keys()) list.push(n + ' ' + new URL(r.url).pathname);
            return list;
        });
        const notKept = files(a.web).filter((f) => !/\.(gz|br)$/.test(f) && f !== 'sw.js' &&
            !kept.some((l) => l.endsWith('/' + f)));
        if (notKept.length) throw new Error(`the worker keeps ${kept.length} files, not ${notKept.join(', ')}`);
        server.close();
        const before = server.requests.length;
        await page.reload({ waitUntil: 'load', timeout: 60000 });
        await lib.waitKenpo(page, (k) => k.program === 'k38open' && k.frame > 0, 'the opening with the server stopped', 60000);
        // The first walk answered a question: the record of it is kept.
        const offline = await keyWalk(page, snaps, a.out, 'offline', 1);
        if (server.requests.length !== before) throw new Error('the stopped server was asked for files');
        console.log(`web offline: with the server stopped the reloaded page played the course; statuses ` +
            `${JSON.stringify(offline.statuses)}`);
        const away = lib.elsewhere(page, server);
        if (away.length) throw new Error(`the page asked other servers: ${away.join(', ')}`);
        await page.close();

        const touchServer = await lib.serve(a.web);
        try {
            for (const device of devices) {
                await touchWalkOn(browser, touchServer, a, a.out, device);
                console.log(`web touch walk at ${device.width} x ${device.height}: ` +
                    `${touchWalk.filter((s) => s.snap).map((s) => s.snap).join(', ')} as the headless host drew them`);
            }
        } finally {
            touchServer.close();
        }
    } finally {
        await close();
        server.close();
    }
}

lib.run(main);
