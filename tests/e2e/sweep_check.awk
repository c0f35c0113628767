# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Judges a recording of the rise-and-fall sweeps of unknown keys: 13 tones from 800 Hz up to
# 2000 Hz, then 20 from 2000 Hz down to 100 Hz, each 6 periods of the 582.6 Hz sound clock
# (10.3 ms), with nothing between them. Sweeps are told apart by 150 ms without sound.
#
# Input: the samples, one a line (od -An -td2 -v -w2 FILE.raw). Variables: rate (48000), sweeps
# (how many there must be). For each sweep it prints its length, its silences and its pitches, and
# it fails (exit 1) for a silence of 1 ms or more inside a sweep, a length 5 % off, or a tone of
# 500 Hz or more that is missing, extra or 3 % off its pitch.
#
# The tones are found where the recording puts them, not where a clock says they should be: each
# run of equal periods (between rising zero crossings) is one tone, or two where it lasts twice as
# long (the two tones of 2000 Hz at the top), and its pitch is read over its middle. A tone that
# begins late therefore still reads right; the silence before it is what fails.
function abs(x) { return x < 0 ? -x : x }
function round(x) { return int(x + 0.5) }

function judge(s, e,    i, q, gaps, why, len, c, m, r, from, to, cnt, k, f, got, want, pitches, runs) {
    nsweep++
    why = ""
    gaps = ""
    # Silences: the square wave is near zero only at its edges, for a sample or two.
    q = -1
    for (i = s; i <= e + 1; i++) {
        if (i <= e && abs(v[i]) < quiet) {
            if (q < 0) q = i
            continue
        }
        if (q >= 0 && i - q >= rate / 1000) {
            gaps = gaps sprintf(" %.1f ms at %.1f ms", (i - q) * 1000 / rate, (q - s) * 1000 / rate)
            why = "silences"
        }
        q = -1
    }
    len = (e - s + 1) / rate
    if (abs(len - 33 * tone / rate) > 0.05 * 33 * tone / rate) why = why (why ? ", " : "") "length"

    # Rising zero crossings, to a fraction of a sample.
    m = 0
    for (i = s + 1; i <= e; i++)
        if (v[i - 1] < 0 && v[i] >= 0) c[m++] = (i - 1) + v[i - 1] / (v[i - 1] - v[i])
    # Runs of periods within 2.5 % of the run's mean.
    got = 0
    runs = ""
    for (from = 0; from + 1 < m; from = to) {
        sum = c[from + 1] - c[from]
        for (to = from + 1; to + 1 < m; to++) {
            p = c[to + 1] - c[to]
            if (abs(p - sum / (to - from)) > 0.025 * sum / (to - from)) break
            sum += p
        }
        cnt = to - from  # periods in the run
        if (cnt < 3) continue
        # The middle: without the first and last period, which may touch the tone's neighbours.
        if (cnt >= 4) f = (cnt - 2) * rate / (c[to - 1] - c[from + 1])
        else f = cnt * rate / (c[to] - c[from])
        if (f < 470) continue
        k = round((c[to] - c[from]) / tone)
        if (k < 1) k = 1
        runs = runs sprintf(" %.0f", f) (k > 1 ? "x" k : "")
        for (r = 0; r < k; r++) seen[got++] = f
    }
    pitches = ""
    bad = got != nwant
    for (k = 0; k < nwant || k < got; k++) {
        want = k < nwant ? expect[k] : 0
        if (k >= got) { pitches = pitches " (" want " missing)"; continue }
        if (k >= nwant) { pitches = pitches sprintf(" (%.0f extra)", seen[k]); continue }
        if (abs(seen[k] - want) > 0.03 * want) {
            pitches = pitches sprintf(" %.0f(not %d)", seen[k], want)
            bad = 1
        } else {
            pitches = pitches sprintf(" %.0f", seen[k])
        }
    }
    printf "sweep %d: %.1f ms (33 tones: %.1f ms), silences:%s\n", nsweep, len * 1000,
        33 * tone * 1000 / rate, gaps == "" ? " none" : gaps
    printf "  pitches (Hz) of the tones of 500 Hz and more:%s\n", pitches
    if (bad) why = why (why ? ", " : "") "tones"
    if (why) {
        printf "  FAIL: sweep %d is not as played: %s (runs of equal periods:%s)\n", nsweep, why, runs
        failed = 1
    }
}

BEGIN {
    if (rate == "") rate = 48000
    tone = 6 * 500000 / 6068.75  # samples per tone: 6 periods of the sound clock
    nwant = 0
    for (f = 800; f <= 2000; f += 100) expect[nwant++] = f
    for (f = 2000; f >= 500; f -= 100) expect[nwant++] = f
}
{ v[n++] = $1 + 0 }
END {
    peak = 0
    for (i = 0; i < n; i++) if (abs(v[i]) > peak) peak = abs(v[i])
    if (peak < 1000) { print "FAIL: no sound at all"; exit 1 }
    loud = peak / 4
    quiet = peak / 20
    for (i = 0; i < n; ) {
        while (i < n && abs(v[i]) <= loud) i++
        if (i >= n) break
        s = i
        last = i
        # The sweep goes on while loud samples come less than 150 ms apart.
        for (; i < n && i - last < rate * 0.15; i++) if (abs(v[i]) > loud) last = i
        # From the first to the last sample of the ramps, beyond the loud ones.
        while (s > 0 && v[s - 1] != 0) s--
        e = last
        while (e + 1 < n && v[e + 1] != 0 && e - last < rate / 100) e++
        judge(s, e)
        i = e + 1
    }
    if (sweeps != "" && nsweep != sweeps) {
        printf "FAIL: %d sweeps, not %d\n", nsweep, sweeps
        failed = 1
    }
    exit failed
}
