// The page in a real browser: the opening, cut short with SPACE; the courseware's
// mouse question, the preface, the table of contents, the first question answered
// with a typed digit after it was printed (the job shown as a page for the print
// dialog), the follow-up menu and the quit; the ending, ended by a key.
// Then the courseware alone on a touch screen (a tablet in Chromium's mobile
// emulation), played with taps only: a tap delivers press and release together,
// and must still answer the mouse question, leave the preface and, as a double
// tap, open a row of the table of contents.
// Each screen of the courseware is read from the canvas's backing store and
// compared pixel for pixel with the headless host's snapshot of the same step.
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
// pointer there and taps); a double tap is two taps in a row.
const touchWalk = [
    { script: null, snap: 'touch-mouse' },
    { script: 'move 34 14\ntap', taps: [[34, 14]], snap: 'touch-preface' },  // "は　い"
    { script: 'move 5 10\ntap', taps: [[5, 10]], snap: 'touch-toc' },  // past the preface
    { script: 'move 45 6\ntap\ntap', taps: [[45, 6], [45, 6]], snap: 'touch-question' },  // a row opened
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
        const snaps = {};
        for (const s of walk) if (s.snap) snaps[s.snap] = lib.readPng(fs.readFileSync(path.join(work, `${s.snap}.png`))).rgba;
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

// Waits until the canvas shows the headless snapshot; on a timeout writes both
// pictures and their difference into out and fails.
async function expectScreen(page, name, want, out, timeoutMs) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const got = await lib.canvasPixels(page);
        const d = lib.differ(got, want);
        if (d.count === 0) return;
        if (Date.now() > end) {
            const k = await lib.kenpo(page);
            throw new Error(`${lib.writeMismatch(out, name, got, want, d)} (window.kenpo: ${JSON.stringify(k)})`);
        }
        await lib.sleep(100);
    }
}

// The courseware alone in a tablet's page with a touch screen, played with taps.
async function touchWalkOn(browser, server, snaps, out) {
    const page = await browser.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(String(e)));
    await page.emulate({ userAgent: await browser.userAgent(),
        viewport: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
    await page.goto(`${server.url}index.html?program=qm417dem&start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem' && k.frame > 0, 'the courseware\'s first frame', 60000);
    for (const s of touchWalk) {
        for (const [col, row] of s.taps || []) {
            // The centre pixel of the cell, at a whole CSS pixel of the canvas.
            const r = await page.evaluate(() => {
                const b = document.getElementById('screen').getBoundingClientRect();
                return { left: b.left, top: b.top, sx: b.width / 640, sy: b.height / 400 };
            });
            await page.touchscreen.tap(r.left + ((col - 1) * 8 + 4) * r.sx, r.top + ((row - 1) * 16 + 8) * r.sy);
        }
        await expectScreen(page, s.snap, snaps[s.snap], out, 30000);
    }
    if (page.errors.length) throw new Error(`the touch page had errors: ${page.errors.join(' | ')}`);
    await page.close();
}

async function main() {
    const a = args();
    const puppeteer = require(path.join(path.resolve(a.modules), 'puppeteer-core'));
    fs.rmSync(a.out, { recursive: true, force: true });
    const snaps = headlessSnapshots(a, walk);
    const touchSnaps = headlessSnapshots(a, touchWalk);
    const server = await lib.serve(a.web);
    const { browser, close } = await lib.launch(puppeteer);
    try {
        const page = await lib.openPage(browser, 1400, 1000);
        await page.goto(`${server.url}index.html?start-time=${START_TIME}`, { waitUntil: 'load', timeout: 60000 });
        await lib.waitKenpo(page, (k) => k.program === 'k38open' && k.frame > 0, 'the opening\'s first frame', 60000);
        // The keys a browser keeps for itself are named on the page, with what to press instead.
        const text = await page.evaluate(() => document.body.innerText);
        const unnamed = ['F11', 'Ctrl+W', 'Ctrl+T', 'Ctrl+N', 'Ctrl+F4'].filter((key) => !text.includes(key));
        if (unnamed.length) throw new Error(`the page does not name the keys the browser keeps: ${unnamed.join(', ')}`);
        await page.keyboard.press('Space');
        await lib.waitKenpo(page, (k) => k.program === 'qm417dem', 'the courseware after SPACE in the opening', 60000);
        for (const s of walk) {
            if (s.press) await page.keyboard.press(s.press);
            if (s.type) await page.keyboard.type(s.type);
            if (s.printed) {
                await lib.waitKenpo(page, (k) => k.printed === s.printed, `printed page ${s.printed}`, 30000);
                // The saved box drops a key that comes before it is up: the next key
                // waits until the program waits on it.
                await lib.waitIdle(page, 'the box after printing', 30000);
            }
            if (s.snap) await expectScreen(page, s.snap, snaps[s.snap], a.out, 30000);
        }
        // The frame count goes on from program to program: the ending runs once it
        // has drawn a picture of its own.
        const f0 = (await lib.waitKenpo(page, (k) => k.program === 'k38eend2', 'the ending after the quit', 60000)).frame;
        await lib.waitKenpo(page, (k) => k.program === 'k38eend2' && k.frame > f0, 'the ending\'s first picture', 60000);
        await page.keyboard.press('Enter');
        const k = await lib.waitKenpo(page, (k) => k.program === 'done', 'the end after a key in the ending', 60000);
        if (JSON.stringify(k.statuses) !== '[0,0,0]')
            throw new Error(`the programs ended with statuses ${JSON.stringify(k.statuses)}, not [0,0,0]`);
        if (page.errors.length) throw new Error(`the page had errors: ${page.errors.join(' | ')}`);
        // The folder is what a web server is to serve: the page's files, every one
        // of them loaded on the way through the course (the probe's aside).
        const unused = files(a.web).filter((f) => !server.served.has(f) && !/^probe\./.test(f));
        if (unused.length) throw new Error(`the folder ${a.web} holds ${unused.length} files that the page never loads: ` +
            `${unused.slice(0, 8).join(', ')}${unused.length > 8 ? ', …' : ''}`);
        console.log(`web walk: ${walk.filter((s) => s.snap).map((s) => s.snap).join(', ')} as the headless host ` +
            `drew them; statuses ${JSON.stringify(k.statuses)}`);
        await touchWalkOn(browser, server, touchSnaps, a.out);
        console.log(`web touch walk: ${touchWalk.map((s) => s.snap).join(', ')} as the headless host drew them`);
    } finally {
        await close();
        server.close();
    }
}

lib.run(main);
