# SPDX-License-Identifier: MIT
"""Languages and themes: uk → en → ru with light and dark on every page; no visible text from
another language's dictionary, and what the user typed stays."""

import json
import os

from common import connect_demo, open_page
from harness import extents, poll, role_name, text_of, walk

I18N = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "shell", "i18n")
PAGES = ("nav.live", "nav.params", "nav.settings", "nav.firmware")


def dictionaries():
    found = {}
    for lang in ("uk", "en", "ru"):
        with open(os.path.join(I18N, f"{lang}.json"), encoding="utf-8") as text:
            found[lang] = {k: v for k, v in json.load(text).items() if isinstance(v, str)}
    return found


def choose(j, words, lang, theme):
    """The app settings menu: the language by its name in the list, then the theme."""
    with j.step(f"switch to {lang} and the {theme} theme"):
        j.press("push button", words["settings.title"])
        box = j.find("combo box", words["lang.label"])
        j.click(box)
        names = {"uk": "Українська", "en": "English", "ru": "Русский"}
        j.press(None, names[lang])
        j.press("push button", dictionaries()[lang][f"theme.{theme}"])
        j.key("Escape")


def background_is_dark(j):
    frame = extents(j.window)
    pixel = j.screen.pixels(frame.x + frame.width - 30, frame.y + frame.height - 30, 1, 1)
    return (pixel[0] + pixel[1] + pixel[2]) / 3 < 100


def foreign_texts(j, words, others):
    """Showing texts that are another language's dictionary entry and not this one's."""
    own = set(words.values())
    found = set()
    for acc in walk(j.window):
        for shown in {acc.name or "", text_of(acc) if role_name(acc) == "label" else ""}:
            if shown and shown not in own and shown in others:
                found.add(shown)
    return found


def type_search(j, words):
    """On the parameters page, types into the velocity search: the text the switches must keep."""
    open_page(j, words["nav.params"])
    with j.step("type a search for velocities"):
        j.click(j.find("text", words["speed.search"]))
        j.key("ctrl+a")
        j.type("59")


def run(j):
    all_words = dictionaries()
    j.launch("--demo")
    connect_demo(j)
    type_search(j, all_words["en"])

    for lang, theme in (("uk", "light"), ("en", "dark"), ("ru", "light")):
        words = all_words[lang]
        others = {v for other, d in all_words.items() if other != lang for v in d.values()}
        choose(j, all_words[{"uk": "en", "en": "uk", "ru": "en"}[lang]], lang, theme)
        with j.step(f"{lang}: the typed search is still there"):
            field = j.find("text", words["speed.search"])
            j.check(text_of(field) == "59", f"the velocity search reads {text_of(field)!r} after the switch")
        with j.step(f"{lang}: the {theme} theme shows"):
            poll(lambda: background_is_dark(j) == (theme == "dark"), what=f"the {theme} background")
        for page in PAGES + ("workspace.storage", "workspace.device"):
            open_page(j, words[page])
            j.wait_idle()
            with j.step(f"{lang}: {words[page]} has no text of another language"):
                foreign = foreign_texts(j, words, others)
                j.check(not foreign, f"{words[page]} shows {sorted(foreign)}")
        type_search(j, words)
