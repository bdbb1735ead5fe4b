"""The sweep bench's request drawing: every request it draws is one the
engine's options reader and validation accept, so the bench times searches
rather than refusals of its own making, and a seed always draws the same list."""

from pathlib import Path
import sys

import pytest

from _vorava_devo_zuvoro._native import NativeEngine, NativeUserData

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import sweep_requests  # noqa: E402

REGION = "sweep"
# The refusals a valid request may still meet: the player's cards leave no
# candidate, or more candidates than a pool holds.
POOL_REFUSALS = ("候选卡池为空", "候选卡数量超过 mask 容量")


@pytest.fixture(scope="module")
def sweep_region(sample_region_dir):
    return sweep_requests.Region.load(sample_region_dir)


def test_drawn_requests_pass_the_options_checks(sample_region_dir, sweep_region):
    engine = NativeEngine()
    engine.update_masterdata(str(sample_region_dir / "masterdata"), REGION)
    engine.update_musicmetas((sample_region_dir / "music_metas.json").read_text(), REGION)
    player = NativeUserData((sample_region_dir / "user_data.json").read_bytes())
    refused = []
    for request in sweep_requests.draw_requests(sweep_region, seed=7, count=400):
        options = sweep_requests.json.dumps(request["options"])
        try:
            engine.build_pool(REGION, options, player)
        except RuntimeError as error:
            if not str(error).startswith(POOL_REFUSALS):
                refused.append((options, str(error)))
    assert refused == []


def test_a_seed_draws_the_same_requests(sweep_region):
    first = sweep_requests.draw_requests(sweep_region, seed=3, count=50)
    assert first == sweep_requests.draw_requests(sweep_region, seed=3, count=50)
    assert first != sweep_requests.draw_requests(sweep_region, seed=4, count=50)


def test_draws_reach_the_option_space_the_sweep_promises(sweep_region):
    requests = [r["options"] for r in sweep_requests.draw_requests(sweep_region, seed=5, count=2000)]

    def share(test):
        return sum(map(test, requests)) / len(requests)

    rarity_keys = set(sweep_requests.RARITY_CONFIG_KEYS.values())
    assert share(lambda o: bool(rarity_keys & o.keys()) or "singleCardConfigs" in o) >= 0.25
    assert share(lambda o: "singleCardConfigs" in o) >= 0.04
    teammates = [o for o in requests if "multiLiveTeammateScoreUp" in o or "multiLiveTeammatePower" in o]
    assert len(teammates) >= 0.04 * len(requests)
    values = {o.get(key) for o in teammates for key in ("multiLiveTeammateScoreUp", "multiLiveTeammatePower")}
    assert {-(2**31), 2**31 - 1} <= values and min(v for v in values if v is not None) < 0
    assert {(o["target"], o["liveType"]) for o in requests if o.get("eventId") == 180} == {
        (target, live) for target in sweep_requests.TARGETS if target != "bonus" for live in sweep_requests.LIVE_TYPES
    }
    challenges = [o for o in requests if o["liveType"] in sweep_requests.CHALLENGE_LIVES]
    assert {"challengeLiveCharacterId" in o for o in challenges} == {True, False}
    assert any("forcedLeaderCharacterId" in o for o in requests)
    tiers = [o["targetBonusList"] for o in requests if "targetBonusList" in o]
    assert max(map(len, tiers)) == 32 and max(map(max, tiers)) > 5000
    assert max(len(o.get("excludedCards", [])) for o in requests) > 500
