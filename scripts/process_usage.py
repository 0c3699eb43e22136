"""One process run quietly, as the measuring scripts time it."""
import os


def run_quiet(argv):
    """Runs argv with its output thrown away; gives its exit code, its
    resource usage as the kernel counted it, and the elapsed seconds.

    Started by posix_spawn, which shares this process's memory until the
    exec: a fork would charge the child a copy-on-write fault for each page
    of this interpreter it touches before the exec (a third of a short run)."""
    start = os.times().elapsed
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
    finally:
        os.close(devnull)
    _, status, usage = os.wait4(pid, 0)
    return os.waitstatus_to_exitcode(status), usage, os.times().elapsed - start
