#!/usr/bin/python3
"""Many users on one PostgreSQL server: korva-report runs and korva-host sessions at once.

usage (from the source tree, after scripts/build; a throwaway cluster, stopped in the same command):

  nice -n 10 bash -c 'eval "$(scripts/pg-test-cluster start)";
      /usr/bin/python3 bench/load/load_bench.py [--build build] [--lines 2000] [--levels 1,2,4,8,16]
                                             [--batch 16] [--keep DIR];
      s=$?; scripts/pg-test-cluster stop "$KORVA_PG_DIR"; exit $s'

Needs KORVA_TEST_PG (the cluster's conninfo as the superuser) and KORVA_PG_DIR (its folder, for the
server's processor time). Makes one database on that server with `korva-report demo-db`, then:

1. Lone runs: each report of the mix below alone, the reference files (the summary once per set of
   payment-term ranges it may meet: the five defaults, and each host session's saved set).
2. Many users: with the ranges table emptied, 16 `korva-report` runs (render, export and data, both
   styles; every summary run is a first run that may write the default ranges) and 4 `korva-host`
   sessions on the offscreen platform, all started together. Each session is the real korva-host with
   host_driver preloaded (libkorva_load_host_driver.so): it waits for its window, types a description
   into its own row of the ranges grid, waits until every session has read its ranges, then presses
   the save button and answers "Sim". Checked: every run ends with status 0; every file equals the
   lone run's (PDFs as `pdftotext -layout` text with the times of day masked, workbooks as openpyxl
   values of every sheet, JSON byte for byte); the ranges table ends with exactly one session's set
   (five rows, nothing of another set); no hand-over row is left (korva_priv.sessao_valor) and no
   backend of the runs is left on the database (pg_stat_activity).
3. Throughput: `--batch` runs of the same mix at each level of parallel runs, each file checked
   against the lone run's again; reports per processor second (the runs' own user + system time, from
   wait4, plus the server's: the postmaster's and its children's utime + stime + cutime + cstime from
   /proc) and per wall second.

Exit status 0 when every check passed, 1 otherwise; the table goes to stdout. Only the local server
named by KORVA_TEST_PG (a Unix socket or loopback) is ever contacted.
"""
import argparse
import json
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

import openpyxl

PERIODO = ["--from", "2026-01-01", "--to", "2026-04-30"]
PADRAO = [("À Vista", 0, 0), ("5 Dias", 1, 5), ("10 Dias", 6, 10), ("28 Dias", 11, 28),
          ("Acima de 28 Dias", 29, 9999)]
SESSOES = 4
TEMPO_LIMITE = 600  # seconds for any one process

falhas = []


def falha(texto):
    falhas.append(texto)
    print("FALHA: " + texto, file=sys.stderr, flush=True)


def conninfo(base, dbname):
    # the cluster's conninfo with another database
    return re.sub(r"\bdbname=\S+", "dbname=" + dbname, base)


def local_only(url):
    host = re.search(r"\bhost=(\S+)", url)
    if not host or not (host.group(1).startswith("/") or host.group(1) in ("localhost", "127.0.0.1", "::1")):
        sys.exit("load_bench: KORVA_TEST_PG must name a local server (Unix socket or loopback)")


def psql(url, sql):
    r = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", url, "-c", sql],
                       capture_output=True, text=True, timeout=TEMPO_LIMITE)
    if r.returncode != 0:
        raise RuntimeError("psql: " + r.stderr.strip())
    return r.stdout.strip()


def cpu_servidor(pasta):
    """Processor seconds of the server so far: the postmaster's own and reaped children's, plus
    every live child's."""
    with open(os.path.join(pasta, "data", "postmaster.pid")) as f:
        mestre = int(f.readline())
    tique = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile: its time is in the postmaster's cutime now
        ppid = int(campos[1])
        utime, stime, cutime, cstime = (int(x) for x in campos[11:15])
        if int(pid) == mestre:
            total += utime + stime + cutime + cstime
        elif ppid == mestre:
            total += utime + stime
    return total / tique


# ---- the runs

class Run:
    def __init__(self, nome, argv, saida, tipo, estilo, env=None, stdout_arquivo=None):
        self.nome, self.argv, self.saida, self.tipo, self.estilo = nome, argv, saida, tipo, estilo
        self.env, self.stdout_arquivo = env, stdout_arquivo
        self.proc = None
        self.cpu = 0.0
        self.status = None
        self.erro = ""

    def iniciar(self):
        self._out = open(self.stdout_arquivo, "wb") if self.stdout_arquivo else subprocess.DEVNULL
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(self.argv, stdout=self._out, stderr=self._err, env=self.env)
        self.inicio = time.monotonic()

    def terminou(self, status, uso):
        self.status = os.waitstatus_to_exitcode(status)
        self.cpu = uso.ru_utime + uso.ru_stime
        if self._out is not subprocess.DEVNULL:
            self._out.close()
        self._err.seek(0)
        self.erro = self._err.read().decode("utf-8", "replace").strip()
        self._err.close()


def vivo(run):
    """True while the run's process has not ended (asked without reaping it: wait4 gets its times)."""
    return os.waitid(os.P_PID, run.proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None


def esperar(runs):
    """Waits for every run (wait4 for each child's own processor time); kills what outlives the limit."""
    vivos = {r.proc.pid: r for r in runs if r.proc and r.status is None}
    while vivos:
        pid, status, uso = os.wait4(-1, os.WNOHANG)
        if pid == 0:
            agora = time.monotonic()
            for r in vivos.values():
                if agora - r.inicio > TEMPO_LIMITE:
                    r.proc.kill()
            time.sleep(0.02)
            continue
        r = vivos.pop(pid, None)
        if r:
            r.terminou(status, uso)
            r.proc.returncode = r.status


def korva_report(exe, url, tipo, estilo, pasta, nome):
    argv = [exe, tipo, "--db", url, "--style", estilo, "--company", "1"] + PERIODO
    stdout_arquivo = None
    if tipo == "render":
        saida = os.path.join(pasta, nome + ".pdf")
        argv += ["--pdf", saida]
    elif tipo == "export":
        saida = os.path.join(pasta, nome + ".xlsx")
        argv += ["--xlsx", saida]
    else:
        saida = os.path.join(pasta, nome + ".json")
        argv += ["--json"]
        stdout_arquivo = saida
    return Run(nome, argv, saida, tipo, estilo, stdout_arquivo=stdout_arquivo)


MISTURA = [(t, e) for e in ("summary", "analytic") for t in ("render", "export", "data")]


def mistura(i):
    return MISTURA[i % len(MISTURA)]


# ---- what a file holds, for comparing

HORA = re.compile(r"\b\d{1,2}:\d{2}(:\d{2})?\b")


def conteudo(run):
    if run.tipo == "render":
        r = subprocess.run(["pdftotext", "-layout", run.saida, "-"], capture_output=True, timeout=TEMPO_LIMITE)
        if r.returncode != 0:
            return ("pdf ilegível", r.stderr.decode(errors="replace"))
        info = subprocess.run(["qpdf", "--check", run.saida], capture_output=True) if shutil.which("qpdf") else None
        if info is not None and info.returncode != 0:
            return ("pdf com defeito", info.stdout.decode(errors="replace")[-300:])
        return HORA.sub("##:##", r.stdout.decode("utf-8"))
    if run.tipo == "export":
        wb = openpyxl.load_workbook(run.saida, read_only=True)
        return {ws.title: [list(linha) for linha in ws.iter_rows(values_only=True)] for ws in wb.worksheets}
    with open(run.saida, "rb") as f:
        dados = f.read()
    json.loads(dados)  # whole
    return dados


def conjunto_sessao(k):
    return [(f"Sessao {k + 1}" if i == k else d, a, b) for i, (d, a, b) in enumerate(PADRAO)]


def faixas(url):
    linhas = psql(url, "SELECT descricao || '|' || valor_inicial || '|' || valor_final "
                       "FROM korva_pec.param_reporting_materiaprima ORDER BY valor_inicial, descricao")
    r = []
    for linha in linhas.splitlines():
        d, a, b = linha.rsplit("|", 2)
        r.append((d, int(float(a)), int(float(b))))
    return r


def gravar_faixas(url, conjunto):
    valores = ", ".join("('%s', %d, %d)" % (d.replace("'", "''"), a, b) for d, a, b in conjunto)
    psql(url, "BEGIN; DELETE FROM korva_pec.param_reporting_materiaprima; "
              "INSERT INTO korva_pec.param_reporting_materiaprima (descricao, valor_inicial, valor_final) "
              f"VALUES {valores}; COMMIT")


def sobras(url, admin, banco):
    """Hand-over rows and backends of the runs left on the server (backends get a few seconds to go)."""
    linhas = int(psql(url, "SELECT count(*) FROM korva_priv.sessao_valor"))
    for _ in range(100):
        backends = int(psql(admin, "SELECT count(*) FROM pg_stat_activity "
                                   f"WHERE datname = '{banco}' AND pid <> pg_backend_pid()"))
        if backends == 0:
            break
        time.sleep(0.1)
    return linhas, backends


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--lines", type=int, default=2000)
    ap.add_argument("--levels", default="1,2,4,8,16")
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--keep", help="keep the files of the runs in this folder")
    a = ap.parse_args()

    admin = os.environ.get("KORVA_TEST_PG")
    pasta_pg = os.environ.get("KORVA_PG_DIR")
    if not admin or not pasta_pg:
        sys.exit("load_bench: KORVA_TEST_PG and KORVA_PG_DIR are not set "
                 "(eval \"$(scripts/pg-test-cluster start)\")")
    local_only(admin)
    exe = os.path.abspath(os.path.join(a.build, "src/cli/korva-report"))
    host = os.path.abspath(os.path.join(a.build, "src/host/korva-host"))
    driver = os.path.abspath(os.path.join(a.build, "bench/load/libkorva_load_host_driver.so"))
    for f in (exe, host, driver):
        if not os.access(f, os.X_OK if not f.endswith(".so") else os.R_OK):
            sys.exit(f"load_bench: {f} not found (scripts/build)")

    pasta = a.keep or tempfile.mkdtemp(prefix="korva-load-")
    os.makedirs(pasta, exist_ok=True)
    banco = f"korva_load_{os.getpid()}"
    url = conninfo(admin, banco)
    os.environ["KORVA_ROLE_PASSWORD"] = secrets.token_hex(16)
    psql(admin, f"CREATE DATABASE {banco}")
    try:
        t0 = time.monotonic()
        r = subprocess.run([exe, "demo-db", "--db", url, "--lines", str(a.lines), "--seed", "1"],
                           capture_output=True, text=True, timeout=TEMPO_LIMITE)
        if r.returncode != 0:
            sys.exit("load_bench: demo-db: " + r.stderr.strip())
        print(f"demo database: {a.lines} lines, {time.monotonic() - t0:.1f} s", flush=True)
        executar(a, exe, host, driver, url, admin, banco, pasta_pg, pasta)
    finally:
        psql(admin, f"DROP DATABASE IF EXISTS {banco} WITH (FORCE)")
        if not a.keep:
            shutil.rmtree(pasta, ignore_errors=True)
    if falhas:
        print(f"{len(falhas)} check(s) failed", file=sys.stderr)
        return 1
    print("every check passed")
    return 0


def executar(a, exe, host, driver, url, admin, banco, pasta_pg, pasta):
    # 1. lone runs: the references
    conjuntos = {"padrão": PADRAO}
    conjuntos.update({f"sessão {k + 1}": conjunto_sessao(k) for k in range(SESSOES)})
    referencias = {}  # (tipo, estilo) -> {nome do conjunto: conteúdo}
    n_sozinho = 0
    for nome_conj, conjunto in conjuntos.items():
        gravar_faixas(url, conjunto)
        for tipo, estilo in MISTURA:
            if estilo == "analytic" and nome_conj != "padrão":
                continue  # the analytic report shows no ranges
            n_sozinho += 1
            run = korva_report(exe, url, tipo, estilo, pasta, f"sozinho-{n_sozinho}-{tipo}-{estilo}")
            run.iniciar()
            esperar([run])
            if run.status != 0:
                falha(f"lone {tipo} {estilo}: status {run.status}: {run.erro}")
                continue
            referencias.setdefault((tipo, estilo), {})[nome_conj] = conteudo(run)

    def confere(run, permitidos):
        if run.status != 0:
            falha(f"{run.nome} ({' '.join(run.argv[1:3])}): status {run.status}: {run.erro}")
            return
        c = conteudo(run)
        refs = referencias.get((run.tipo, run.estilo), {})
        if not any(refs.get(n) == c for n in permitidos):
            falha(f"{run.nome}: {run.tipo} {run.estilo} differs from every lone run's file")

    # 2. many users at once, from an empty ranges table
    psql(url, "DELETE FROM korva_pec.param_reporting_materiaprima")
    runs = [korva_report(exe, url, *mistura(i), pasta, f"carga-{i}") for i in range(16)]
    pronto = os.path.join(pasta, "prontos")
    os.makedirs(pronto, exist_ok=True)
    liberar = os.path.join(pasta, "liberar")
    sessoes = []
    for k in range(SESSOES):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LD_PRELOAD=driver,
                   KORVA_LOAD_DESCRICAO=f"Sessao {k + 1}", KORVA_LOAD_LINHA=str(k),
                   KORVA_LOAD_PRONTO=os.path.join(pronto, str(k)), KORVA_LOAD_LIBERAR=liberar)
        sessoes.append(Run(f"host-{k + 1}", [host, "--db", url, "--company", "1"], None, "host", None, env=env))
    todos = runs + sessoes
    cpu0 = cpu_servidor(pasta_pg)
    t0 = time.monotonic()
    for r in todos:
        r.iniciar()
    # every session has its ranges on screen before any of them saves
    limite = time.monotonic() + TEMPO_LIMITE
    while len(os.listdir(pronto)) < SESSOES and time.monotonic() < limite and \
            all(vivo(s) for s in sessoes):
        time.sleep(0.02)
    open(liberar, "w").close()
    esperar(todos)
    parede = time.monotonic() - t0
    cpu_srv = cpu_servidor(pasta_pg) - cpu0
    todos_conjuntos = list(conjuntos)
    for r in runs:
        confere(r, todos_conjuntos if r.estilo == "summary" else ["padrão"])
    for s in sessoes:
        if s.status != 0:
            linhas = s.erro.splitlines()
            motivo = [x for x in linhas if x.startswith("host_driver:")] or linhas[-1:]
            falha(f"{s.nome}: status {s.status}: {' '.join(motivo)}")
    final = faixas(url)
    salvos = [n for n, c in conjuntos.items() if n != "padrão" and sorted(c, key=lambda x: (x[1], x[0])) == final]
    if len(salvos) != 1:
        falha(f"the ranges table holds no one session's set: {final}")
    linhas, backends = sobras(url, admin, banco)
    if linhas:
        falha(f"{linhas} hand-over row(s) left in korva_priv.sessao_valor")
    if backends:
        falha(f"{backends} backend(s) of the runs left on {banco}")
    print(f"\nmany users: 16 korva-report runs + {SESSOES} korva-host sessions, {parede:.1f} s wall, "
          f"client CPU {sum(r.cpu for r in todos):.1f} s, server CPU {cpu_srv:.1f} s; "
          f"ranges saved: {salvos[0] if len(salvos) == 1 else final}; hand-over rows left {linhas}, "
          f"backends left {backends}", flush=True)

    # 3. throughput at each level of parallel runs
    gravar_faixas(url, PADRAO)
    print("\n| parallel runs | runs | wall s | client CPU s | server CPU s | reports / CPU s | reports / wall s "
          "| load average (1 min) |")
    print("|---|---|---|---|---|---|---|---|")
    for nivel in (int(x) for x in a.levels.split(",")):
        lote = [korva_report(exe, url, *mistura(i), pasta, f"vazao-{nivel}-{i}") for i in range(a.batch)]
        pendentes = list(lote)
        cpu0 = cpu_servidor(pasta_pg)
        t0 = time.monotonic()
        ativos = []
        while pendentes or ativos:
            while pendentes and len(ativos) < nivel:
                r = pendentes.pop(0)
                r.iniciar()
                ativos.append(r)
            pid, status, uso = os.wait4(-1, 0)
            for r in ativos:
                if r.proc.pid == pid:
                    r.terminou(status, uso)
                    r.proc.returncode = r.status
                    ativos.remove(r)
                    break
        parede = time.monotonic() - t0
        linhas, backends = sobras(url, admin, banco)
        cpu_srv = cpu_servidor(pasta_pg) - cpu0
        cpu_cli = sum(r.cpu for r in lote)
        for r in lote:
            confere(r, ["padrão"])
        if linhas or backends:
            falha(f"level {nivel}: {linhas} hand-over row(s), {backends} backend(s) left")
        print(f"| {nivel} | {a.batch} | {parede:.2f} | {cpu_cli:.2f} | {cpu_srv:.2f} | "
              f"{a.batch / (cpu_cli + cpu_srv):.2f} | {a.batch / parede:.2f} | {os.getloadavg()[0]:.1f} |",
              flush=True)


if __name__ == "__main__":
    sys.exit(main())
