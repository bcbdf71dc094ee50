"""Runs the scenarios of an end-to-end suite: prints one line per scenario and a closing
'N passed, N failed'."""

import time
import traceback


def run_scenarios(suite, name_filter, on_failure, after_each):
    """Runs every `test_*` method of `suite` whose name contains `name_filter`. `on_failure(name)`
    shows what the screen looked like; `after_each()` cleans up after every scenario. Returns the
    exit code: 0 when all passed."""
    names = [n for n in dir(suite) if n.startswith("test_") and name_filter in n]
    passed = failed = 0
    for name in names:
        started = time.monotonic()
        try:
            getattr(suite, name)()
            passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f}s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc()
            on_failure(name)
        finally:
            after_each()
    print(f"{passed} passed, {failed} failed", flush=True)
    return 0 if failed == 0 else 1
