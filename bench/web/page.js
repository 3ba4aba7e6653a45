// The page in headless Chromium from a local server: the time until the opening's
// first frame is on the canvas, the size of the folder, and the tab's CPU while
// the courseware waits on a screen; the canvas's share of the viewport at
// common sizes; on a cold cache under Chromium's "Fast 4G" emulation (served
// precompressed, as a server of the folder's .br files does), the first frame,
// SPACE at the opening to the courseware's first frame, and a walk through the
// whole course; the time from a key to the changed picture. Figures on
// standard output; the web figures are absolute (no floor beside them).
//
// node page.js --web DIR --modules NODE_MODULES
'use strict';
const fs = require('fs');
const path = require('path');
const lib = require('../../tests/web/lib');
let PredefinedNetworkConditions = null;

const LOADS = 5;          // page loads timed
const IDLE_MS = 10000;    // the span of each CPU measurement

function args() {
    const a = {};
    for (let i = 2; i < process.argv.length; i += 2) a[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
    for (const k of ['web', 'modules'])
        if (!a[k]) throw new Error(`usage: node page.js --web DIR --modules DIR (no --${k})`);
        else a[k] = path.resolve(a[k]);
    return a;
}

// Bytes of every file under dir, and of those whose name matches what.
function sizes(dir, what) {
    let all = 0, matching = 0;
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (e.isDirectory()) {
            const s = sizes(p, what);
            all += s.all;
            matching += s.matching;
        } else {
            const n = fs.statSync(p).size;
            all += n;
            if (what.test(e.name)) matching += n;
        }
    }
    return { all, matching };
}

// The CPU seconds of a process and its threads, from /proc.
function cpuSeconds(pid) {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const v = f.slice(f.lastIndexOf(')') + 2).split(' ');
    return (Number(v[11]) + Number(v[12])) / 100;  // utime, stime in ticks of 1/100 s
}

// The browser's processes (the browser and its children), by kind.
function processes(root) {
    const out = [];
    for (const d of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(d)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
            const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            const cmd = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
            if (Number(d) === root || ppid === root || out.some((p) => p.pid === ppid)) {
                const type = (cmd.match(/--type=([a-z-]+)/) || [, 'browser'])[1];
                out.push({ pid: Number(d), ppid, type });
            }
        } catch (e) { /* gone */ }
    }
    return out;
}

function median(xs) {
    const s = [...xs].sort((a, b) => a - b);
    return s[Math.floor(s.length / 2)];
}

// CPU over IDLE_MS: the page's main thread (Performance.getMetrics TaskDuration),
// its renderer process and every process of the browser (from /proc).
async function idleCpu(page, cdp, root) {
    const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const procs = processes(root);
    const renderers = procs.filter((p) => p.type === 'renderer');
    const sample = (ps) => new Map(ps.map((p) => { try { return [p.pid, cpuSeconds(p.pid)]; } catch (e) { return [p.pid, null]; } }));
    // Processes that end within the span are left out of both ends.
    const spent = (m0, m1) => [...m0].reduce((t, [pid, v]) => (v !== null && m1.get(pid) != null ? t + m1.get(pid) - v : t), 0);
    const t0 = Date.now(), m0 = await metric(), s0 = sample(procs), k0 = await lib.kenpo(page);
    await lib.sleep(IDLE_MS);
    const t1 = Date.now(), m1 = await metric(), s1 = sample(procs), k1 = await lib.kenpo(page);
    const wall = (t1 - t0) / 1000;
    return {
        task: (m1 - m0) / wall * 100, all: spent(s0, s1) / wall * 100,
        renderer: spent(new Map([...s0].filter(([pid]) => renderers.some((r) => r.pid === pid))), s1) / wall * 100,
        pollsPerSecond: (k1.polls - k0.polls) / wall, frames: k1.frame - k0.frame,
    };
}

// Every page and worker of context under the network conditions (the worker
// that fetches ahead is throttled as the page is).
async function throttle(context, conditions) {
    const sessions = [];
    const apply = async (target) => {
        if (target.type() !== 'page' && target.type() !== 'service_worker') return;
        try {
            const cdp = await target.createCDPSession();
            await cdp.send('Network.enable');
            await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: conditions.latency,
                downloadThroughput: conditions.download, uploadThroughput: conditions.upload });
            await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
            sessions.push(cdp);
        } catch (e) { /* gone */ }
    };
    context.on('targetcreated', apply);
    for (const t of context.targets()) await apply(t);
    return sessions;
}

// The time (ms) from a key's event to the first frame shown after the canvas
// changed: the page's own clocks (the event's time stamp, the animation frame
// after the draw).
async function timedKey(page, key, type) {
    await page.evaluate(() => {
        const host = window.kenpoHost, draw = host.draw;
        window.kenpoLatency = null;
        let t0 = null;
        const onKey = (e) => { if (t0 === null) t0 = e.timeStamp; };
        document.addEventListener('keydown', onKey, true);
        host.draw = function (rgba) {
            draw.call(host, rgba);
            if (t0 === null) return;
            host.draw = draw;
            document.removeEventListener('keydown', onKey, true);
            requestAnimationFrame(() => { window.kenpoLatency = performance.now() - t0; });
        };
    });
    if (type) await page.keyboard.type(key);
    else await page.keyboard.press(key);
    await page.waitForFunction(() => window.kenpoLatency !== null, { polling: 5, timeout: 30000 });
    return page.evaluate(() => window.kenpoLatency);
}

// Key to picture on the table of contents (the bar moved by a cursor key) and in
// a question (a digit answers it: the comment opens).
async function keyLatency(browser, server) {
    const page = await lib.openPage(browser, 1400, 1000);
    await page.goto(`${server.url}index.html?start-time=${START}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.program === 'k38open' && k.frame > 0, 'the opening', 60000);
    await page.keyboard.press('Space');
    await lib.waitKenpo(page, (k) => k.program === 'qm417dem' && k.frame > 0, 'the courseware', 60000);
    for (const k of ['Enter', 'Enter']) {
        await lib.waitIdle(page, 'the courseware', 30000, 300);
        await page.keyboard.press(k);
    }
    const toc = [], question = [];
    for (let i = 0; i < 20; i++) {
        await lib.waitIdle(page, 'the table of contents', 30000, 300);
        toc.push(await timedKey(page, i % 2 ? 'ArrowUp' : 'ArrowDown'));
    }
    await lib.waitIdle(page, 'the table of contents', 30000, 300);
    await page.keyboard.press('Enter');
    for (let i = 0; i < 10; i++) {
        await lib.waitIdle(page, 'the question', 30000, 300);
        question.push(await timedKey(page, '2', true));
        await lib.waitIdle(page, 'the comment', 30000, 300);
        await page.keyboard.press('Escape');
        await lib.waitIdle(page, 'the menu', 30000, 300);
        await page.keyboard.type('3');  // この問題を見直す: the question again
    }
    await page.close();
    return { toc, question };
}

const START = 1767225600;

// Times on a cold cache under the network conditions, each in a new context
// (no cache, no worker): the first frame after the start of navigation; SPACE
// at the opening (once the worker has fetched ahead) to the courseware's first
// frame; with walk, the keyboard walk through the whole course.
async function coldLoad(browser, server, conditions, walk) {
    const context = await browser.createBrowserContext();
    await throttle(context, conditions);
    const page = await context.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    const t0 = Date.now();
    await page.goto(`${server.url}index.html?start-time=${START}`, { waitUntil: 'domcontentloaded', timeout: 120000 });
    await page.waitForFunction(() => window.kenpo && window.kenpo.program === 'k38open' && window.kenpo.frame > 0,
        { polling: 10, timeout: 120000 });
    const first = await page.evaluate(() => performance.now());
    await page.waitForFunction(() => window.kenpo.offline === 'ready', { polling: 50, timeout: 120000 });
    await page.evaluate(() => {
        const host = window.kenpoHost, draw = host.draw;
        window.kenpoSpace = null;
        let t1 = null;
        document.addEventListener('keydown', (e) => { if (t1 === null) t1 = e.timeStamp; }, true);
        host.draw = function (rgba) {
            draw.call(host, rgba);
            if (window.kenpoSpace === null && t1 !== null && window.kenpo.program === 'qm417dem') {
                window.kenpoSpace = performance.now() - t1;
                window.kenpoLoad = performance.now() - window.kenpo.started.qm417dem;
            }
        };
    });
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.kenpoSpace !== null, { polling: 10, timeout: 120000 });
    const { space, load } = await page.evaluate(() => ({ space: window.kenpoSpace, load: window.kenpoLoad }));
    let walked = null;
    if (walk) {
        // The keyboard walk of the browser test, each key once the screen waits.
        for (const [k, type] of [['Enter'], ['Enter'], ['Enter'], ['2', true], ['Escape'], ['5', true], ['Enter']]) {
            await lib.waitIdle(page, 'the courseware', 60000, 200);
            if (type) await page.keyboard.type(k);
            else await page.keyboard.press(k);
        }
        await lib.waitKenpo(page, (k) => k.program === 'k38eend2' && k.frame > 0, 'the ending', 120000);
        await lib.waitIdle(page, 'the ending', 60000, 200);
        await page.keyboard.press('Enter');
        await lib.waitKenpo(page, (k) => k.program === 'done', 'the end', 120000);
        walked = Date.now() - t0;
    }
    await context.close();
    return { first, space, load, walked };
}

// The canvas's share of the viewport at a size (a phone's with touch).
async function share(browser, server, w, h, device) {
    const page = await lib.openPage(browser, w, h, device);
    await page.goto(`${server.url}index.html?program=k38open&start-time=${START}`, { waitUntil: 'load', timeout: 60000 });
    await lib.waitKenpo(page, (k) => k.frame > 0, 'the opening', 60000);
    const r = await page.evaluate(() => {
        const b = document.getElementById('screen').getBoundingClientRect();
        return { w: b.width, h: b.height, layout: window.kenpo.layout };
    });
    await page.close();
    return { ...r, share: r.w * r.h / (w * h) };
}

async function main() {
    const a = args();
    const puppeteer = require(path.join(a.modules, 'puppeteer-core'));
    ({ PredefinedNetworkConditions } = puppeteer);
    console.log(`load average of the machine: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
    const s = sizes(a.web, /^probe\./);
    const MB = 1024 * 1024;
    console.log(`folder ${a.web}: ${(s.all / MB).toFixed(2)} MiB (${s.all} bytes; the test probe's files ` +
        `${(s.matching / MB).toFixed(2)} MiB of it; at most 8 MiB: ${s.all <= 8 * MB ? 'yes' : 'NO'})`);

    const server = await lib.serve(a.web);
    const shipped = await lib.serve(a.web, { encodings: true, cache: 'no-cache' });
    const { browser, close } = await lib.launch(puppeteer);
    try {
        const plain = sizes(a.web, /\.(gz|br)$/);
        const br = sizes(a.web, /\.br$/);
        console.log(`the shipped folder: ${((plain.all - plain.matching) / MB).toFixed(2)} MiB of files, ` +
            `${(plain.matching / MB).toFixed(2)} MiB more of their .gz and .br copies; ` +
            `${(br.matching / MB).toFixed(2)} MiB sent as .br`);
        for (const [w, h, device] of [[1920, 955], [1366, 657],
            [390, 844, { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }]]) {
            const r = await share(browser, shipped, w, h, device);
            console.log(`canvas share of the viewport at ${w} x ${h}${device ? ' (a phone, touch)' : ''}: ` +
                `${(r.share * 100).toFixed(1)} % (${r.w} x ${r.h}, ${r.layout.whole ? 'a whole multiple' : 'smooth'}, ` +
                `the bar ${r.layout.arrangement} it)`);
        }
        const fast = PredefinedNetworkConditions['Fast 4G'];
        const runs = [];
        for (let i = 0; i < 3; i++) runs.push(await coldLoad(browser, shipped, fast, i === 0));
        const f = runs.map((r) => r.first), sp = runs.map((r) => r.space);
        console.log(`Fast 4G, cold cache: first frame median ${median(f).toFixed(0)} ms (${f.map((t) => t.toFixed(0)).join(', ')}; ` +
            `goal 1000 ms: ${median(f) <= 1000 ? 'yes' : 'NO'})`);
        console.log(`Fast 4G, cold cache: SPACE at the opening to the courseware's first frame median ${median(sp).toFixed(0)} ms ` +
            `(${sp.map((t) => t.toFixed(0)).join(', ')}; goal 300 ms: ${median(sp) <= 300 ? 'yes' : 'NO'})`);
        const ld = runs.map((r) => r.load);
        console.log(`Fast 4G, cold cache: of it, from the opening's end to the courseware's first frame median ` +
            `${median(ld).toFixed(0)} ms (${ld.map((t) => t.toFixed(0)).join(', ')}); the rest is the opening's, which ` +
            'sees SPACE between the steps of its waits');
        console.log(`Fast 4G, cold cache: the whole course walked (opening, courseware, ending) in ${(runs[0].walked / 1000).toFixed(1)} s`);

        const keys = await keyLatency(browser, server);
        for (const [what, xs] of [['the table of contents, a cursor key', keys.toc], ['a question, a digit', keys.question]])
            console.log(`key to picture on ${what}: median ${median(xs).toFixed(1)} ms over ${xs.length} keys ` +
                `(${Math.min(...xs).toFixed(1)} … ${Math.max(...xs).toFixed(1)}; goal one refresh + 2 ms, 18.7 ms: ` +
                `${median(xs) <= 18.7 ? 'yes' : 'NO'})`);

        // The first frame: a new page with an empty cache each time; the time from
        // the start of navigation until the opening has drawn on the canvas.
        const times = [];
        for (let i = 0; i < LOADS; i++) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setCacheEnabled(false);
            await page.goto(`${server.url}index.html?start-time=1767225600`, { waitUntil: 'domcontentloaded', timeout: 60000 });
            await page.waitForFunction(() => window.kenpo && window.kenpo.program === 'k38open' && window.kenpo.frame > 0,
                { polling: 10, timeout: 60000 });
            times.push(await page.evaluate(() => performance.now()));
            await context.close();
        }
        console.log(`first frame of the opening: median ${median(times).toFixed(0)} ms after the start of navigation ` +
            `(${times.map((t) => t.toFixed(0)).join(', ')} ms over ${LOADS} loads, empty cache; within 3 s: ` +
            `${median(times) <= 3000 ? 'yes' : 'NO'})`);

        // The courseware waiting on its screens.
        const page = await lib.openPage(browser, 1400, 1000);
        const cdp = await page.createCDPSession();
        await cdp.send('Performance.enable');
        await page.goto(`${server.url}index.html?start-time=1767225600`, { waitUntil: 'load', timeout: 60000 });
        await lib.waitKenpo(page, (k) => k.program === 'k38open' && k.frame > 0, 'the opening', 60000);
        await page.keyboard.press('Space');
        await lib.waitKenpo(page, (k) => k.program === 'qm417dem', 'the courseware', 60000);
        const root = browser.process().pid;
        for (const [screen, keys] of [['the mouse question', []], ['the table of contents', ['Enter', 'Enter']],
            ['the first question', ['Enter']]]) {
            for (const k of keys) {
                await page.keyboard.press(k);
                await lib.sleep(300);
            }
            await lib.waitIdle(page, screen, 30000, 1000);
            const c = await idleCpu(page, cdp, root);
            console.log(`waiting on ${screen} for ${IDLE_MS / 1000} s: the page's main thread ${c.task.toFixed(2)} % ` +
                `of a core, the renderer processes ${c.renderer.toFixed(2)} %, all of Chromium ${c.all.toFixed(2)} % ` +
                `(below 5 %: ${Math.max(c.task, c.renderer) < 5 ? 'yes' : 'NO'}); ${c.pollsPerSecond.toFixed(0)} polls/s, ${c.frames} frames drawn`);
        }
    } finally {
        await close();
        server.close();
        shipped.close();
    }
}

lib.run(main);
