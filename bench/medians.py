"""Helpers for the summaries the bench scripts print from hyperfine's JSON exports."""

import json


def medians(work, name):
    """Median seconds of each command of the hyperfine run exported as WORK/NAME.json."""
    with open(f"{work}/{name}.json") as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}


def line(label, seconds, note="", width=38):
    print(f"{label:{width}s} {seconds * 1000:9.1f} ms  {note}")
