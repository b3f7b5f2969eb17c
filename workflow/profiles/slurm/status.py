#!/usr/bin/env python3
"""Tells Snakemake 7 how a Slurm job stands: prints "running", "success" or "failed" for the job
number given (what sbatch --parsable printed). Without it Snakemake waits for the output files of
a job Slurm has killed (for time, memory, a failed node or scancel) and never sees it fail.

The state comes from sacct (Slurm's accounting), else from scontrol (the controller, which keeps
a finished job for a few minutes, longer than Snakemake waits between two checks). A job that
neither knows has gone without a trace: failed. When Slurm does not answer (a busy controller, a
time-out), the job is taken as still running and Snakemake asks again at its next check."""
import subprocess
import sys

RUNNING = {
    "PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "REQUEUE_FED",
    "REQUEUE_HOLD", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED", "RESV_DEL_HOLD", "SPECIAL_EXIT",
}
SUCCESS = {"COMPLETED"}
# Anything else is an end other than success: FAILED, CANCELLED, TIMEOUT, OUT_OF_MEMORY,
# NODE_FAIL, PREEMPTED, BOOT_FAIL, DEADLINE, REVOKED.


def verdict(state):
    # sacct writes "CANCELLED by 1234", and may end a state with "+" when it was cut short.
    word = state.split()[0].rstrip("+") if state.split() else ""
    if word in SUCCESS:
        return "success"
    if word in RUNNING:
        return "running"
    return "failed"


def ask(command):
    """The command's output, or None when it failed or took too long."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return done.stdout if done.returncode == 0 else None


def sacct_state(job):
    out = ask(["sacct", "--jobs", job, "--allocations", "--noheader", "--parsable2", "--format=JobIdRaw,State"])
    for line in (out or "").splitlines():
        number, _, state = line.partition("|")
        if number.strip() == job and state.strip():
            return state.strip()
    return None


def scontrol_state(job):
    """The job's state; "" when the controller does not know the job; None when it did not answer."""
    try:
        done = subprocess.run(["scontrol", "--oneliner", "show", "job", job], capture_output=True, text=True,
                              timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if done.returncode != 0:
        return "" if "Invalid job id" in done.stdout + done.stderr else None
    for field in done.stdout.split():
        if field.startswith("JobState="):
            return field[len("JobState="):]
    return None


def main(argv):
    if len(argv) != 2 or not argv[1].strip():
        print("usage: status.py JOB", file=sys.stderr)
        return 2
    job = argv[1].strip().split(";")[0]  # sbatch --parsable may add ";CLUSTER"
    state = sacct_state(job)
    if state is None:
        # Not in the accounting (yet, or it is not kept): the controller knows the jobs it has.
        state = scontrol_state(job)
    if state is None:
        print("running")
    elif state == "":
        print("failed")
    else:
        print(verdict(state))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
