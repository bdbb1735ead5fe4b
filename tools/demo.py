#!/usr/bin/env python3
"""Recommends the best decks for the sample player.

    python tools/demo.py [--character N] [--event-id N] [--music-id 1] [--difficulty master]
                         [--seed 1]

Generates the synthetic sample region into a temporary directory, loads its
master data and music metas, and asks `recommend` for the ten best five-card
decks on a multi live of one song (with `--character`, on a challenge live of
that character instead), then prints the best three readably, each led by
the figure that ranks it: the live score, with an event its event points, on
a challenge live its challenge points. Flags are checked against the region
before the engine is asked; `--help` lists the ids the region accepts."""

import argparse
import json
from pathlib import Path
import subprocess
import sys
import tempfile

from _vorava_devo_zuvoro._native import NativeEngine, NativeUserData

GENERATOR = Path(__file__).resolve().parent / "gen_sample_data.py"
REGION = "sample"
CHARACTER_IDS = range(1, 27)

# What the engine's refusals mean, by the start of its message.
EXPLANATIONS = {
    "候选卡池为空": "no card of the player fits the request",
    "候选卡数量超过 mask 容量": "more cards fit the request than one search can hold",
    "Cannot recommend any deck in": "no five of the player's cards make a deck for the request",
    "构建参数非法": "the request's settings do not fit together",
}


def character_id(text):
    """argparse type of --character: a game character's id."""
    try:
        value = int(text)
    except ValueError:
        value = None
    if value not in CHARACTER_IDS:
        raise argparse.ArgumentTypeError(f"{text} is not a character id (accepted: 1..26)")
    return value


def id_or_text(text):
    """argparse type of --event-id and --music-id: the integer, or the text
    itself when it names none, so that the check against the region refuses
    it with the accepted values like any other id the region lacks."""
    try:
        return int(text)
    except ValueError:
        return text


def id_ranges(ids):
    """Sorted ids written compactly: 1..3, 5, 7..9."""
    ids = sorted(set(ids))
    parts, start = [], 0
    for i in range(1, len(ids) + 1):
        if i == len(ids) or ids[i] != ids[i - 1] + 1:
            first, last = ids[start], ids[i - 1]
            parts.append(str(first) if first == last else f"{first}..{last}")
            start = i
    return ", ".join(parts)


class SampleRegion:
    """What the flags are checked against and the cards are shown with: the
    generated region's tables."""

    def __init__(self, out):
        out = Path(out)
        self.masterdata = str(out / "masterdata")
        self.music_metas_text = (out / "music_metas.json").read_text()
        self.user_text = (out / "user_data.json").read_text()
        cards = json.loads((out / "masterdata" / "cards.json").read_text())
        self.cards = {card["id"]: card for card in cards}
        self.owned = [self.cards[card["cardId"]]["characterId"]
                      for card in json.loads(self.user_text)["userCards"]]
        # A character's unit is its first row, as the engine reads it.
        self.home_unit = {}
        for row in json.loads((out / "masterdata" / "gameCharacterUnits.json").read_text()):
            self.home_unit.setdefault(row["gameCharacterId"], row["unit"])
        events = json.loads((out / "masterdata" / "events.json").read_text())
        self.event_types = {event["id"]: event["eventType"] for event in events}
        self.event_ids = set(self.event_types)
        self.difficulties = {}
        for meta in json.loads(self.music_metas_text):
            self.difficulties.setdefault(meta["music_id"], []).append(meta["difficulty"])

    def units(self, card_id):
        """The card's units: its character's, and a virtual singer's support unit."""
        card = self.cards[card_id]
        home = self.home_unit.get(card["characterId"], "none")
        support = card.get("supportUnit", "none")
        return [home] if home != "piapro" or support in ("none", "piapro") else [home, support]

    def shared_by_deck(self, card_ids):
        """What all the deck's cards share, which raises their area items' power."""
        units = set.intersection(*(set(self.units(card_id)) for card_id in card_ids))
        attributes = {self.cards[card_id]["attr"] for card_id in card_ids}
        shared = [f"unit {unit}" for unit in sorted(units)]
        if len(attributes) == 1:
            shared.append(f"attribute {attributes.pop()}")
        return ", ".join(shared) or "no unit or attribute"


def flag_error(region, args):
    """The first flag the region can't answer, as argparse words it, or None."""
    if args.character is not None and args.character not in region.owned:
        return (f"argument --character: the player owns no card of character {args.character} "
                f"(accepted: {id_ranges(region.owned)})")
    if args.event_id is not None and args.event_id not in region.event_ids:
        return (f"argument --event-id: the region has no event {args.event_id} "
                f"(accepted: {id_ranges(region.event_ids)})")
    if args.music_id not in region.difficulties:
        return (f"argument --music-id: the region has no music metas of song {args.music_id} "
                f"(accepted: {id_ranges(region.difficulties)})")
    difficulties = region.difficulties[args.music_id]
    if args.difficulty not in difficulties:
        return (f"argument --difficulty: song {args.music_id} has no difficulty "
                f"'{args.difficulty}' (accepted: {', '.join(difficulties)})")
    return None


def refusal(message):
    """One line for a request the engine refused: its message, explained when known."""
    line = " ".join(message.split())
    for start, meaning in EXPLANATIONS.items():
        if line.startswith(start):
            return f"{line} ({meaning})"
    return line


def rarity(card):
    """"4" for "rarity_4"; "birthday" for "rarity_birthday"."""
    return card["cardRarityType"].removeprefix("rarity_")


def accepted_values(region):
    """The help's note of the values each flag accepts, by flag: empty
    before the region is made."""
    if region is None:
        return {"character": "", "event": "", "music": "", "difficulty": ""}
    by_type = {}
    for event_id, event_type in sorted(region.event_types.items()):
        by_type.setdefault(event_type, []).append(event_id)
    most = max(by_type, key=lambda kind: len(by_type[kind]))
    kinds = "".join(f"{kind} {id_ranges(ids)}; " for kind, ids in sorted(by_type.items())
                    if kind != most)
    difficulties = dict.fromkeys(name for names in region.difficulties.values() for name in names)
    return {
        "character": f"; accepted: {id_ranges(region.owned)}",
        "event": f"; accepted: {id_ranges(region.event_ids)}, of which {kinds}the others {most}",
        "music": f"; accepted: {id_ranges(region.difficulties)}",
        "difficulty": f"; accepted: those of the song, of {', '.join(difficulties)}",
    }


def make_parser(region=None):
    """The flags; with the region, their help lists the values it accepts."""
    accepted = accepted_values(region)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0], add_help=False)
    parser.add_argument("-h", "--help", action="store_true",
                        help="show this help, with the ids the region of --seed accepts, and exit")
    parser.add_argument("--character", type=character_id,
                        help="a challenge live of this character instead of a multi live "
                             f"(default: none{accepted['character']})")
    parser.add_argument("--event-id", type=id_or_text,
                        help=f"event of the request (default: none{accepted['event']})")
    parser.add_argument("--music-id", type=id_or_text, default=1,
                        help=f"song of the live (default: 1{accepted['music']})")
    parser.add_argument("--difficulty", default="master",
                        help=f"difficulty of the song (default: master{accepted['difficulty']})")
    parser.add_argument("--seed", type=int, default=1,
                        help="seed of the generated sample region (default: 1)")
    return parser


# What ranks the decks of a request: the deck's figure and its name. A
# challenge live's points follow its live score, so they rank as it does.
def ranking(args):
    if args.character is not None:
        return "score", "challenge points"
    if args.event_id is not None:
        return "score", "event points"
    return "live_score", "live score"


NOTE = """A card's power and skill up are its figures in that deck: its area items add more
power when all five cards share its unit or its attribute, and some skills grow with
the units in the deck or add part of the other cards' skills. The leader, listed
first, is the card whose skill counts most."""


def print_decks(region, args, options, result):
    figure, figure_name = ranking(args)
    # The event bonus raises event points only: a challenge live's points
    # take no bonus, so it is left out there as without an event.
    bonus = args.event_id is not None and args.character is None
    print(f"request  {json.dumps(options)}")
    if args.event_id is not None:
        print(f"event    {args.event_id} ({region.event_types[args.event_id]})")
    print(f"player   {len(region.owned)} cards", end="")
    if args.character is not None:
        print(f", {region.owned.count(args.character)} of character {args.character}", end="")
    print(f"\nsearched in {result['cost_ms']:.1f} ms")
    ties = "" if figure == "live_score" else ", then live score"
    print(f"ranked by {figure_name}{ties}, the best first\n\n{NOTE}")
    for rank, deck in enumerate(result["decks"][:3], 1):
        heading = f"\n#{rank}  {figure_name} {deck[figure]:,}"
        if figure != "live_score":
            heading += f"  live score {deck['live_score']:,}"
        heading += f"  total power {deck['total_power']:,}"
        if bonus:
            heading += f"  event bonus {deck['event_bonus_rate']:.1f} %"
        print(heading)
        card_ids = [card["card_id"] for card in deck["cards"]]
        print(f"    shared by all five: {region.shared_by_deck(card_ids)}")
        print(CARD_HEADER + ("  bonus" if bonus else ""))
        for place, card in enumerate(deck["cards"]):
            print(card_row(region, card, place == 0, bonus))


CARD_HEADER = ("        card  character                rarity  attribute   level  master  skill lv"
               "   power  skill up")


def card_row(region, card, leader, bonus):
    """One card of a deck under CARD_HEADER: who it is, then its figures there."""
    master = region.cards[card["card_id"]]
    character = f"{master['characterId']} {'+'.join(region.units(card['card_id']))}"
    row = (f"{'leader' if leader else '':>6} {card['card_id']:>5}  {character:<23}  "
           f"{rarity(master):<8}{master['attr']:<10}  {card['level']:>5}  "
           f"{card['master_rank']:>6}  {card['skill_level']:>8}  "
           f"{card['total_power']:>6,}  {card['skill_score_up']:>6} %")
    if bonus:
        row += f"  {card['event_bonus_rate']:>4.1f} %"
    return row


def main():
    args = make_parser().parse_args()
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, str(GENERATOR), "--out", out, "--seed", str(args.seed)],
                       check=True)
        region = SampleRegion(out)
        parser = make_parser(region)
        if args.help:
            parser.print_help()
            return
        error = flag_error(region, args)
        if error:
            parser.error(error)
        engine = NativeEngine()
        engine.update_masterdata(region.masterdata, REGION)
        engine.update_musicmetas(region.music_metas_text, REGION)

    options = {"liveType": "multi", "limit": 10, "musicId": args.music_id,
               "musicDiff": args.difficulty}
    if args.character is not None:
        options.update(liveType="challenge", challengeLiveCharacterId=args.character)
    if args.event_id is not None:
        options["eventId"] = args.event_id

    player = NativeUserData(region.user_text.encode())
    try:
        result = json.loads(engine.recommend(REGION, json.dumps(options), player))
    except (RuntimeError, ValueError) as refused:
        sys.exit(f"demo.py: the engine refused the request: {refusal(str(refused))}")
    print_decks(region, args, options, result)


if __name__ == "__main__":
    main()
