"""One process run quietly, as the measuring scripts time it."""
import os


def run_quiet(argv):
    """Runs argv with its output thrown away; gives its exit code, its
    resource usage as the kernel counted it, and the elapsed seconds."""
    start = os.times().elapsed
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    return os.waitstatus_to_exitcode(status), usage, os.times().elapsed - start
