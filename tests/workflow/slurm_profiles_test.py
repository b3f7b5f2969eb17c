#!/usr/bin/env python3
"""The workflow's Slurm profiles:
- the status script of the Snakemake 7 profile says "failed" for every way Slurm ends a job
  other than success (time, memory, node, cancel, preemption), "success" for a completed job and
  "running" while it waits or runs, from sacct or, where the accounting has no answer, from
  scontrol; a job neither knows has failed, and a Slurm that does not answer means "ask again";
- Snakemake 7 itself reads the Snakemake 7 profile (a dry run with it);
- the Snakemake 8 profile (Debian has no Snakemake 8 to run it) is YAML of the options Snakemake 8
  takes, names the Slurm executor, keeps none of the cluster options Snakemake 8 dropped, and
  asks for the same jobs, waits, retries and resources as the Snakemake 7 profile."""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

import yaml

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402

# A stand-in for a Slurm command: answers for job 42 only, as the test's case says.
FAKE = """#!/bin/sh
case " $* " in *" 42 "*|*"=42 "*) ;; *) exit 0 ;; esac
printf '%s' "$FAKE_{name}_OUT"
[ -z "$FAKE_{name}_ERR" ] || printf '%s\\n' "$FAKE_{name}_ERR" >&2
exit "${{FAKE_{name}_STATUS:-0}}"
"""

# (what sacct prints, its status, what scontrol prints or writes as an error, its status, verdict)
SCONTROL_FOR = "JobId=42 JobName=tintara-shard UserId=lab(1000) JobState={} Reason=None ExitCode=0:0"
CASES = [
    ("42|COMPLETED\n", 0, None, 0, "success"),
    ("42|RUNNING\n", 0, None, 0, "running"),
    ("42|PENDING\n", 0, None, 0, "running"),
    ("42|COMPLETING\n", 0, None, 0, "running"),
    ("42|REQUEUED\n", 0, None, 0, "running"),
    ("42|FAILED\n", 0, None, 0, "failed"),
    ("42|TIMEOUT\n", 0, None, 0, "failed"),
    ("42|OUT_OF_MEMORY\n", 0, None, 0, "failed"),
    ("42|CANCELLED by 1000\n", 0, None, 0, "failed"),
    ("42|CANCELLED+\n", 0, None, 0, "failed"),
    ("42|NODE_FAIL\n", 0, None, 0, "failed"),
    ("42|PREEMPTED\n", 0, None, 0, "failed"),
    ("42|BOOT_FAIL\n", 0, None, 0, "failed"),
    # Just submitted, not in the accounting yet: the controller knows it.
    ("", 0, SCONTROL_FOR.format("PENDING"), 0, "running"),
    ("", 0, SCONTROL_FOR.format("COMPLETED"), 0, "success"),
    # Accounting switched off: the controller's word.
    ("", 1, SCONTROL_FOR.format("TIMEOUT"), 0, "failed"),
    ("", 1, SCONTROL_FOR.format("RUNNING"), 0, "running"),
    # Gone from both: it ended without a trace.
    ("", 0, "slurm_load_jobs error: Invalid job id specified", 1, "failed"),
    ("", 1, "slurm_load_jobs error: Invalid job id specified", 1, "failed"),
    # Slurm does not answer: ask again later.
    ("", 1, "slurm_load_jobs error: Socket timed out on send/recv operation", 1, "running"),
]


class Failure(Exception):
    pass


def status_script_cases(profiles, folder):
    script = os.path.join(profiles, "slurm", "status.py")
    if not os.access(script, os.X_OK):
        raise Failure(f"{script} is not executable: Snakemake runs it as a command")
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir)
    for name in ("sacct", "scontrol"):
        path = os.path.join(bin_dir, name)
        with open(path, "w") as f:
            f.write(FAKE.format(name=name.upper()))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    wrong = []
    for sacct, sacct_status, scontrol, scontrol_status, verdict in CASES:
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], FAKE_SACCT_OUT=sacct,
                   FAKE_SACCT_STATUS=str(sacct_status), FAKE_SCONTROL_STATUS=str(scontrol_status))
        if scontrol is not None:
            env["FAKE_SCONTROL_" + ("OUT" if scontrol_status == 0 else "ERR")] = scontrol
        for job in ("42", "42;cluster-a"):  # sbatch --parsable names the cluster after a ";"
            said = subprocess.run([script, job], env=env, capture_output=True, text=True, timeout=60)
            if said.returncode != 0 or said.stdout != verdict + "\n":
                wrong.append(f"sacct {sacct!r} ({sacct_status}), scontrol {scontrol!r} ({scontrol_status}), "
                             f"job {job}: said {said.stdout!r} {said.stderr!r}, not {verdict}")
    if wrong:
        raise Failure("the status script misjudged:\n  " + "\n  ".join(wrong))
    print(f"the status script judges {len(CASES)} ways a Slurm job stands")


def snakemake7_reads_its_profile(profiles, folder, snakefile):
    os.makedirs(os.path.join(folder, "pics"))
    with open(os.path.join(folder, "pics", "a.bmp"), "wb") as f:
        f.write(bmp(40, 30, []))
    with open(os.path.join(folder, "method.ini"), "w", newline="") as f:
        f.write(METHOD_SETUP)
    env = dict(os.environ, HOME=folder, XDG_CACHE_HOME=os.path.join(folder, "cache"))
    done = subprocess.run(["snakemake", "-s", snakefile, "--profile", os.path.join(profiles, "slurm"), "--dry-run",
                           "--directory", folder, "--config", "pictures=pics", "method_setup=method.ini"],
                          cwd=folder, env=env, capture_output=True, text=True)
    if done.returncode != 0 or "shard" not in done.stdout:
        raise Failure(f"snakemake 7 refused its profile ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    print("snakemake 7 runs the workflow with its Slurm profile (dry run)")


# Options of Snakemake 8's command line a cluster profile may set (the executor plug-in adds its
# own, all beginning with "slurm-").
SNAKEMAKE8_OPTIONS = {
    "executor", "jobs", "cores", "local-cores", "default-resources", "set-resources", "set-threads", "resources",
    "latency-wait", "retries", "keep-going", "rerun-incomplete", "rerun-triggers", "printshellcmds",
    "software-deployment-method", "apptainer-args", "apptainer-prefix", "conda-prefix", "max-jobs-per-second",
    "max-status-checks-per-second", "seconds-between-status-checks", "show-failed-logs", "keep-incomplete",
    "group-components", "groups", "shadow-prefix", "scheduler", "nolock", "verbose", "quiet",
}
# Snakemake 7's ways to reach a cluster, which Snakemake 8 no longer has (they moved to executor
# plug-ins), and its old spelling of retries.
SNAKEMAKE7_ONLY = {"cluster", "cluster-status", "cluster-cancel", "cluster-config", "cluster-sync", "cluster-sidecar",
                   "drmaa", "slurm", "use-singularity", "restart-times"}


def resources7(entries):
    return {k: int(v) for k, v in (e.split("=", 1) for e in entries)}


def snakemake8_profile_keys(profiles):
    with open(os.path.join(profiles, "slurm-executor", "config.yaml")) as f:
        eight = yaml.safe_load(f)
    with open(os.path.join(profiles, "slurm", "config.yaml")) as f:
        seven = yaml.safe_load(f)
    if not isinstance(eight, dict):
        raise Failure(f"the Snakemake 8 profile is no mapping: {eight!r}")
    problems = []
    for key in eight:
        if key in SNAKEMAKE7_ONLY:
            problems.append(f"{key} is a Snakemake 7 option")
        elif key not in SNAKEMAKE8_OPTIONS and not key.startswith("slurm-"):
            problems.append(f"{key} is no option of Snakemake 8")
    if eight.get("executor") != "slurm":
        problems.append(f"executor is {eight.get('executor')!r}, not slurm")
    resources = eight.get("default-resources")
    if not isinstance(resources, dict) or not all(isinstance(v, int) and v > 0 for v in resources.values()):
        problems.append(f"default-resources is no mapping of positive numbers: {resources!r}")
    # The two profiles ask the cluster for the same.
    pairs = [("jobs", "jobs"), ("latency-wait", "latency-wait"), ("retries", "restart-times"),
             ("keep-going", "keep-going"), ("rerun-incomplete", "rerun-incomplete")]
    for key8, key7 in pairs:
        if eight.get(key8) != seven.get(key7):
            problems.append(f"{key8} is {eight.get(key8)!r} here, {key7} {seven.get(key7)!r} in the Snakemake 7 profile")
    if isinstance(resources, dict) and resources != resources7(seven.get("default-resources", [])):
        problems.append(f"default-resources {resources} differ from the Snakemake 7 profile's "
                        f"{seven.get('default-resources')}")
    if problems:
        raise Failure("the Snakemake 8 profile: " + "; ".join(problems))
    print(f"the Snakemake 8 profile sets {', '.join(sorted(eight))} as the Snakemake 7 profile does")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snakefile", required=True)
    args = parser.parse_args()
    snakefile = os.path.abspath(args.snakefile)
    profiles = os.path.join(os.path.dirname(snakefile), "profiles")
    if not shutil.which("snakemake"):
        print("snakemake is not installed (Debian package snakemake, listed in scripts/packages.txt)")
        return 1
    failed = 0
    checks = [lambda folder: status_script_cases(profiles, folder),
              lambda folder: snakemake7_reads_its_profile(profiles, folder, snakefile),
              lambda folder: snakemake8_profile_keys(profiles)]
    for check in checks:
        with tempfile.TemporaryDirectory(prefix="tintara-profiles-") as folder:
            try:
                check(folder)
            except Failure as failure:
                print(f"FAILED: {failure}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
