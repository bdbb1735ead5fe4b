"""The demo checks its flags against the region before it asks the engine,
the way command-line tools do, words the engine's refusals in one line, and
prints each deck led by the figure the engine ranked it by."""
import importlib.util
import json
from pathlib import Path
import re
import subprocess
import sys
from types import SimpleNamespace

import pytest

from _vorava_devo_zuvoro._native import NativeUserData
from conftest import LoadedRegion

DEMO = Path(__file__).resolve().parents[2] / "tools" / "demo.py"


def load_demo():
    spec = importlib.util.spec_from_file_location("demo", DEMO)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run_demo(*flags):
    run = subprocess.run([sys.executable, str(DEMO), *flags], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    return run.stdout


def printed_decks(stdout):
    """Each printed deck: its heading's figures by name, whether it shows the
    event bonus, and its card rows as (card id, character, rarity, attribute)."""
    decks = []
    for line in stdout.splitlines():
        if line.startswith("#"):
            figures = re.findall(r"  ([a-z ]+?) ([\d,.]+)(?= |$)", line)
            decks.append({"figures": [(name, float(value.replace(",", "")))
                                      for name, value in figures],
                          "bonus": "event bonus" in line, "cards": []})
        row = re.match(r"(?:leader| {6}) +(\d+)  (\d+) \S+ +(\S+) +(\S+) ", line)
        if row:
            card_id, character, rarity, attribute = row.groups()
            decks[-1]["cards"].append((int(card_id), int(character), rarity, attribute))
    return decks


# (flags, the request they make, the figure that ranks the decks, its key in
# the result, whether the event bonus applies). The event is a cheerful
# carnival, whose event points rank some decks above others of a higher live
# score; a challenge live's points take no event bonus, even with an event.
RANKED_REQUESTS = [
    ([], {}, "live score", "live_score", False),
    (["--event-id", "4"], {"eventId": 4}, "event points", "score", True),
    (["--character", "3", "--event-id", "4"],
     {"liveType": "challenge", "challengeLiveCharacterId": 3, "eventId": 4},
     "challenge points", "score", False),
]


@pytest.mark.parametrize("flags,request_options,name,key,bonus", RANKED_REQUESTS,
                         ids=["plain", "event", "challenge"])
def test_each_deck_is_led_by_the_figure_the_engine_ranked_it_by(
        sample_region_dir, flags, request_options, name, key, bonus):
    stdout = run_demo(*flags)
    options = {"liveType": "multi", "limit": 10, "musicId": 1, "musicDiff": "master",
               **request_options}
    assert json.loads(stdout.splitlines()[0].removeprefix("request  ")) == options
    assert f"ranked by {name}" in stdout

    region = LoadedRegion(sample_region_dir, "sample")
    region.engine.update_musicmetas(
        (Path(sample_region_dir) / "music_metas.json").read_text(), "sample")
    player = NativeUserData(json.dumps(region.user_json).encode())
    expected = json.loads(region.engine.recommend("sample", json.dumps(options), player))["decks"]
    cards = {card["id"]: card for card in json.loads(
        (Path(sample_region_dir) / "masterdata" / "cards.json").read_text())}

    decks = printed_decks(stdout)
    assert len(decks) == 3
    for deck, engine_deck in zip(decks, expected):
        figure_name, figure = deck["figures"][0]
        assert (figure_name, figure) == (name, engine_deck[key])
        assert dict(deck["figures"])["live score"] == engine_deck["live_score"]
        if name == "challenge points":
            assert figure == 12000 + 120 * (engine_deck["live_score"] // 20000)
        assert deck["bonus"] == bonus
        assert [card[0] for card in deck["cards"]] == [c["card_id"] for c in engine_deck["cards"]]
        for card_id, character, rarity, attribute in deck["cards"]:
            master = cards[card_id]
            assert (character, f"rarity_{rarity}", attribute) == (
                master["characterId"], master["cardRarityType"], master["attr"])
    figures = [deck["figures"][0][1] for deck in decks]
    assert figures == sorted(figures, reverse=True)


def test_help_gives_the_defaults_and_the_accepted_ids():
    run = subprocess.run([sys.executable, str(DEMO), "--help"], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    text = " ".join(run.stdout.split())
    for part in ["song of the live (default: 1; accepted: 1..",
                 "difficulty of the song (default: master; accepted:",
                 "event of the request (default: none; accepted: 1..",
                 "cheerful_carnival 4, 10,",
                 "instead of a multi live (default: none; accepted: 1..26)"]:
        assert part in text


def test_the_default_request_prints_the_best_three_decks():
    run = subprocess.run([sys.executable, str(DEMO)], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert '"liveType": "multi", "limit": 10' in run.stdout
    assert [line.split()[0] for line in run.stdout.splitlines() if line.startswith("#")] == [
        "#1", "#2", "#3"]


# (flags, what the error line must hold)
BAD_FLAGS = [
    (["--character", "0"], "argument --character: 0 is not a character id (accepted: 1..26)"),
    (["--character", "27"], "argument --character: 27 is not a character id (accepted: 1..26)"),
    (["--character", "one"], "argument --character: one is not a character id"),
    (["--event-id", "999"], "argument --event-id: the region has no event 999 (accepted: 1.."),
    (["--event-id", "abc"], "argument --event-id: the region has no event abc (accepted: 1.."),
    (["--music-id", "999"],
     "argument --music-id: the region has no music metas of song 999 (accepted: 1.."),
    (["--difficulty", "append"],
     "argument --difficulty: song 1 has no difficulty 'append' (accepted: easy, normal, hard, "
     "expert, master)"),
]


@pytest.mark.parametrize("flags,message", BAD_FLAGS, ids=[" ".join(f) for f, _ in BAD_FLAGS])
def test_bad_flags_are_refused_before_the_engine_is_asked(flags, message):
    run = subprocess.run([sys.executable, str(DEMO), *flags], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 2
    assert run.stdout == ""
    assert "Traceback" not in run.stderr
    assert run.stderr.splitlines()[-1].startswith(f"demo.py: error: {message}")


def test_a_challenge_without_an_event_shows_its_points_but_no_event_bonus():
    run = subprocess.run([sys.executable, str(DEMO), "--character", "3"], capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "challenge points" in run.stdout
    assert "bonus" not in run.stdout


def test_a_character_the_player_owns_no_card_of():
    demo = load_demo()
    region = SimpleNamespace(owned=[1, 2, 3, 5, 5], event_ids={1}, difficulties={1: ["master"]})
    args = SimpleNamespace(character=4, event_id=None, music_id=1, difficulty="master")
    assert demo.flag_error(region, args) == (
        "argument --character: the player owns no card of character 4 (accepted: 1..3, 5)")
    args.character = 5
    assert demo.flag_error(region, args) is None


@pytest.mark.parametrize("message,line", [
    ("候选卡池为空", "候选卡池为空 (no card of the player fits the request)"),
    ("Cannot recommend any deck in 10 cards",
     "Cannot recommend any deck in 10 cards (no five of the player's cards make a deck for the "
     "request)"),
    ("构建参数非法: fixed card 重复: 3\nmore",
     "构建参数非法: fixed card 重复: 3 more (the request's settings do not fit together)"),
    ("something new", "something new"),
])
def test_refusals_are_one_line_with_known_messages_explained(message, line):
    assert load_demo().refusal(message) == line
