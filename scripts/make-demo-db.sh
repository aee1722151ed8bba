#!/bin/sh
# Creates an embedded demo database with the settings table and a few
# settings, and a config.xml that points at it (empty Servidor: the file is
# attached locally through the embedded engine).
#
# The texts are written as the laboratory's other programs write them: as
# Windows-1252 bytes over a connection without a character set. The settings
# table has columns of charset NONE, as such databases usually do; the table
# demo_textos holds one name in a NONE, a WIN1252 and a UTF8 column.
# Usage: scripts/make-demo-db.sh FOLDER [DATABASE-FILE-NAME [SQL-DIALECT]]
# SQL-DIALECT is 3 (the default) or 1, as the laboratories' oldest databases.
set -eu
folder="$1"
name="${2:-demo.fdb}"
dialect="${3:-3}"
case "$dialect" in 1 | 3) ;; *) echo "SQL dialect must be 1 or 3: $dialect" >&2; exit 2 ;; esac
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
db="$folder/$name"
rm -f "$db"

workdir="$(mktemp -d)"
trap 'rm -rf "$workdir"' EXIT
# isql's embedded engine writes the machine's Firebird log: keep that file
# its server's (a root run would otherwise create it as root's). Run from a
# pipe (sh -s), the script has no folder of its own and leaves this out.
keeper="$(dirname "$0")/keep-machine-firebird-log.sh"
[ ! -f "$keeper" ] || sh "$keeper"

# The file name goes to isql as it is (not through the code page below).
cat > "$workdir/create.sql" <<SQL
set sql dialect $dialect;
create database '$db' user 'SYSDBA' default character set UTF8;
SQL
timeout 60 isql-fb -q -i "$workdir/create.sql" >/dev/null

# Written here in UTF-8, handed to isql in Windows-1252. The _win1252
# introducer tells the server the code page of a literal bound for a column
# with a character set of its own; NONE columns take the bytes as they are.
cat > "$workdir/data.utf8.sql" <<'SQL'
create table cbd_configuracoesBD (
  cbd_dsc varchar(100) character set none not null,
  cbd_vlr varchar(1000) character set none,
  cbd_vlr_blb blob sub_type text character set none
);
create table demo_textos (
  id integer not null primary key,
  nome varchar(60) character set none,
  nome_win1252 varchar(60) character set win1252,
  nome_utf8 varchar(60) character set utf8,
  observacao blob sub_type text character set none
);
commit;
insert into cbd_configuracoesBD values ('NOME_LABORATORIO', 'Laboratório de Demonstração', '');
insert into cbd_configuracoesBD values ('URL_RESULTADOS', 'http://127.0.0.1:8080/resultados', '');
insert into cbd_configuracoesBD values ('MODELO_LAUDO', 'Usar BLOB', '<laudo><titulo>Resultado</titulo></laudo>');
insert into cbd_configuracoesBD values ('CIDADE', 'São João del-Rei', '');
insert into demo_textos values (1, 'José Conceição', _win1252 'José Conceição', _win1252 'José Conceição',
  'Paciente em jejum; coleta às 7h — valor de referência: 70 a 99 mg/dL');
insert into demo_textos values (2, 'Ângela Müller', _win1252 'Ângela Müller', _win1252 'Ângela Müller',
  'Preço do exame: € 12,50');
commit;
SQL
{
  echo "set sql dialect $dialect;"
  iconv -f UTF-8 -t WINDOWS-1252 "$workdir/data.utf8.sql"
} > "$workdir/data.sql"
timeout 60 isql-fb -q -b -user SYSDBA -i "$workdir/data.sql" "$db" >/dev/null

cat > "$folder/config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Configuracoes>
  <BancoLocal Servidor="" Banco="$db" Usuario="SYSDBA" Senha=""/>
  <Zurivezazoro modoDebug="N"/>
</Configuracoes>
XML
