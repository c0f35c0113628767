// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The page as an installed app that works offline (compiled into mustrina.js with page.js): the
// service worker made at build time (make_offline.mjs) keeps a copy of every file of the site and
// answers from it. A new build's worker takes over as soon as it has the new files; a page that
// nobody has touched yet then reloads at once to show the new build, a page in use only says so.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;  // plain http from elsewhere than this machine

  let touched = false;
  for (const type of ['keydown', 'pointerdown']) {
    window.addEventListener(type, () => {
      touched = true;
    }, { capture: true, once: true });
  }

  // On the first visit the worker's taking over changes nothing: the files came from the network.
  const hadWorker = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!hadWorker) return;
    if (!touched) {
      location.reload();
      return;
    }
    const status = document.getElementById('status');
    if (status) status.textContent = 'a new version is ready: reload the page';
  });

  // After the page's own files, so that the copies do not compete with them for the network.
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js')
      .catch((e) => console.warn('mustrina: no offline copy: ' + e.message));
  });
})();
