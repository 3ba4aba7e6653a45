// The page in headless Chromium from a local server: the time until the opening's
// first frame is on the canvas, the size of the folder, and the tab's CPU while
// the courseware waits on a screen. Figures on standard output.
//
// node page.js --web DIR --modules NODE_MODULES
'use strict';
const fs = require('fs');
const path = require('path');
const lib = require('../../tests/web/lib');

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

async function main() {
    const a = args();
    const puppeteer = require(path.join(a.modules, 'puppeteer-core'));
    console.log(`load average of the machine: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
    const s = sizes(a.web, /^probe\./);
    const MB = 1024 * 1024;
    console.log(`folder ${a.web}: ${(s.all / MB).toFixed(2)} MiB (${s.all} bytes; the test probe's files ` +
        `${(s.matching / MB).toFixed(2)} MiB of it; at most 8 MiB: ${s.all <= 8 * MB ? 'yes' : 'NO'})`);

    const server = await lib.serve(a.web);
    const { browser, close } = await lib.launch(puppeteer);
    try {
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
    }
}

lib.run(main);
