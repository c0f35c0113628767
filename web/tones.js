// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The audio worklet of the page (page.js): plays the host's stream sample k at audio frame
// base + k, dropping the samples that come too late. A file of its own, since the site's
// security policy lets scripts come from the site's files only.
class MustrinaTones extends AudioWorkletProcessor {
  constructor() {
    super();
    this.base = null;
    this.chunks = [];
    this.port.onmessage = (e) => {
      if (e.data.base !== undefined) this.base = e.data.base;
      else this.chunks.push(e.data);
    };
  }
  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.base === null) { out.fill(0); return true; }
    let k = currentFrame - this.base;
    for (let i = 0; i < out.length; ++i, ++k) {
      while (this.chunks.length && this.chunks[0].start + this.chunks[0].samples.length <= k)
        this.chunks.shift();
      const c = this.chunks[0];
      out[i] = c && c.start <= k ? c.samples[k - c.start] : 0;
    }
    return true;
  }
}
registerProcessor('mustrina-tones', MustrinaTones);
