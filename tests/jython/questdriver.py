# Loads many generated quest scripts in one Jython start and reports, per script, whether it
# loaded, what it registered on the engine's quest classes and what its handlers did in the
# scenarios asked for. Jython takes seconds to start, so one run serves a whole batch.
#
#   jython questdriver.py --classes DIR [--root PACKAGE] --jobs JOBS.json
#   jython questdriver.py --classes DIR [--root PACKAGE] SCRIPT...
#
# DIR holds the compiled engine stub classes, PACKAGE their package root (org.keldor). JOBS.json is a list of
#   {"path": ".../__init__.py", "package": "NAME", "scenarios": [SCENARIO, ...]}
# where "package", when given, is the name of the folder holding __init__.py, imported by that name
# from the folder above it the way the game server imports a quest folder.
# with SCENARIO
#   {"name": "...", "handler": "onEvent" | "onTalk", "event": "agree", "npc": 30501,
#    "state": "Start" | "Started" | "Completed", "level": 12, "items": {"9001": 10}}
# Output: one JSON object per script on a line of its own, starting with {"index":

import sys
import imp
import os
import traceback

try:
    import json
except ImportError:  # never on Jython 2.7, but keep the message readable
    sys.stderr.write("questdriver: no json module\n")
    sys.exit(2)

from StringIO import StringIO
from java.lang import Throwable

INT32 = (-2 ** 31, 2 ** 31 - 1)
INT64 = (-2 ** 63, 2 ** 63 - 1)


def _java_int(value, what, bounds=INT32):
    # The engine's methods take Java ints; anything else fails there, so it fails here too.
    if isinstance(value, bool) or not isinstance(value, (int, long)):
        raise TypeError("%s: expected an integer, got %r" % (what, value))
    if value < bounds[0] or value > bounds[1]:
        raise OverflowError("%s: %d does not fit" % (what, value))
    return int(value)


def _fmt(value):
    if hasattr(value, "getName") and hasattr(value, "getKillIds"):
        return value.getName()  # a quest state object: shown by its name
    if isinstance(value, basestring):
        return repr(str(value))
    return str(value)


class FakePlayer(object):
    def __init__(self, level, calls):
        self._level = level
        self._calls = calls

    def getLevel(self):
        return self._level

    def addExpAndSp(self, xp, sp):
        self._calls.append("addExpAndSp(%s,%s)" % (_fmt(xp), _fmt(sp)))
        _java_int(xp, "addExpAndSp xp", INT64)
        _java_int(sp, "addExpAndSp sp")


class FakeQuestState(object):
    """One player's progress in the quest, recording everything a handler changes."""

    def __init__(self, state, level, items):
        self.calls = []
        self.state = state
        self.items = dict(items)
        self.vars = {}
        self.player = FakePlayer(level, self.calls)

    def _log(self, name, *args):
        self.calls.append("%s(%s)" % (name, ",".join([_fmt(a) for a in args])))

    def getState(self):
        return self.state

    def setState(self, state):
        self._log("setState", state)
        self.state = state

    def set(self, key, value):
        self._log("set", key, value)
        self.vars[key] = value

    def get(self, key):
        return self.vars.get(key)

    def getQuestItemsCount(self, itemId):
        return self.items.get(_java_int(itemId, "getQuestItemsCount item"), 0)

    def takeItems(self, itemId, count):
        self._log("takeItems", itemId, count)
        itemId = _java_int(itemId, "takeItems item")
        count = _java_int(count, "takeItems count", INT64)
        held = self.items.get(itemId, 0)
        # A negative count takes everything the player holds, as in the engine.
        left = 0 if count < 0 else max(0, held - count)
        if left:
            self.items[itemId] = left
        else:
            self.items.pop(itemId, None)

    def giveItems(self, itemId, count):
        self._log("giveItems", itemId, count)
        itemId = _java_int(itemId, "giveItems item")
        count = _java_int(count, "giveItems count", INT64)
        self.items[itemId] = self.items.get(itemId, 0) + count

    def exitQuest(self, repeatable):
        self._log("exitQuest", repeatable)

    def clearQuestDrops(self):
        self._log("clearQuestDrops")

    def getPlayer(self):
        return self.player


def _error_of(exc_type, exc_value):
    if isinstance(exc_value, Throwable):
        return "%s: %s" % (exc_value.getClass().getName(), exc_value.getMessage())
    name = getattr(exc_type, "__name__", str(exc_type))
    return "%s: %s" % (name, exc_value)


def _describe_state(state):
    return {
        "name": state.getName(),
        "drops": [list(d) for d in state.getQuestDrops()],
        "killIds": list(state.getKillIds()),
        "talkIds": list(state.getTalkIds()),
    }


def _describe_quest(quest):
    initial = quest.getInitialState()
    return {
        "id": quest.getQuestId(),
        "name": quest.getName(),
        "descr": quest.getDescr(),
        "initialState": initial.getName() if initial is not None else None,
        "startNpcs": list(quest.getStartNpcs()),
        "states": [_describe_state(s) for s in quest.getStates()],
    }


def _run_scenario(quest, scenario):
    result = {"name": scenario.get("name", "")}
    if quest is None:
        result["error"] = "the script created no quest object"
        return result
    states = dict([(s.getName(), s) for s in quest.getStates()])
    wanted = scenario.get("state", "Start")
    if wanted not in states:
        result["error"] = "the quest has no state named %s" % wanted
        return result
    items = dict([(int(k), v) for k, v in scenario.get("items", {}).items()])
    st = FakeQuestState(states[wanted], scenario.get("level", 1), items)
    handler = scenario.get("handler", "onEvent")
    try:
        if handler == "onEvent":
            returned = quest.onEvent(scenario.get("event", ""), st)
        elif handler == "onTalk":
            returned = quest.onTalk(scenario.get("npc", 0), st)
        else:
            raise ValueError("unknown handler %s" % handler)
        result["returned"] = returned if returned is None else str(returned)
    except:
        exc_type, exc_value = sys.exc_info()[:2]
        result["error"] = _error_of(exc_type, exc_value)
    result["calls"] = st.calls
    result["state"] = _fmt(st.state) if st.state is not None else None
    result["items"] = dict([(str(k), v) for k, v in st.items.items()])
    return result


def _load(index, path):
    # An __init__.py is loaded as its package, the way the server imports a quest folder.
    name = "orvane_quest_script_%d" % index
    if os.path.basename(path) == "__init__.py":
        return imp.load_module(name, None, os.path.dirname(path) or ".", ("", "", imp.PKG_DIRECTORY))
    return imp.load_source(name, path)


def _import(path, package):
    # By its name from the folder above it, and forgotten again so the next job's quest of the
    # same name is imported anew.
    sys.path.insert(0, os.path.dirname(os.path.dirname(path)))
    try:
        __import__(package)
    finally:
        sys.path.pop(0)
        sys.modules.pop(package, None)


def run_job(index, job, registry, out):
    before = registry.size()
    result = {"index": index, "path": job["path"]}
    captured = StringIO()
    sys.stdout = captured
    try:
        try:
            if job.get("package"):
                _import(job["path"], job["package"])
            else:
                _load(index, job["path"])
            result["loaded"] = True
        except SyntaxError, e:
            result["loaded"] = False
            result["error"] = "SyntaxError: %s" % (e.msg or e)
            result["line"] = e.lineno
        except:
            exc_type, exc_value, tb = sys.exc_info()
            result["loaded"] = False
            result["error"] = _error_of(exc_type, exc_value)
            frames = [f for f in traceback.extract_tb(tb) if f[0] == job["path"]]
            if frames:
                result["line"] = frames[-1][1]
        quests = [registry.get(i) for i in range(before, registry.size())]
        result["quests"] = [_describe_quest(q) for q in quests]
        first = quests[0] if quests else None
        result["scenarios"] = [_run_scenario(first, s) for s in job.get("scenarios", [])]
    finally:
        sys.stdout = out
    result["output"] = captured.getvalue()
    out.write(json.dumps(result, encoding="latin-1") + "\n")
    out.flush()


def main(argv):
    classes = None
    root = "org.keldor"
    jobs = []
    args = argv[1:]
    while args:
        arg = args.pop(0)
        if arg == "--classes":
            classes = args.pop(0)
        elif arg == "--root":
            root = args.pop(0)
        elif arg == "--jobs":
            f = open(args.pop(0), "rb")
            try:
                jobs.extend(json.load(f))
            finally:
                f.close()
        else:
            jobs.append({"path": arg})
    if classes is None:
        sys.stderr.write("questdriver: --classes DIR is required\n")
        return 2
    sys.path.insert(0, os.path.abspath(classes))
    sys.dont_write_bytecode = True
    stub = __import__(root + ".gameserver.model.quest.jython", globals(), locals(), ["QuestJython"])
    registry = stub.QuestJython.recordedQuests()
    out = sys.stdout
    for index, job in enumerate(jobs):
        run_job(index, job, registry, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
