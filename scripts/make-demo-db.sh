#!/bin/sh
# Creates an embedded demo database with the settings table and a few
# settings, and a config.xml that points at it (empty Servidor: the file is
# attached locally through the embedded engine).
# Usage: scripts/make-demo-db.sh FOLDER [DATABASE-FILE-NAME]
set -eu
folder="$1"
name="${2:-demo.fdb}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
db="$folder/$name"
rm -f "$db"

sqlfile="$(mktemp)"
trap 'rm -f "$sqlfile"' EXIT
cat > "$sqlfile" <<SQL
create database '$db' user 'SYSDBA' default character set UTF8;
create table cbd_configuracoesBD (
  cbd_dsc varchar(100) not null,
  cbd_vlr varchar(1000),
  cbd_vlr_blb blob sub_type text
);
insert into cbd_configuracoesBD values ('NOME_LABORATORIO', 'Laboratório de Demonstração', '');
insert into cbd_configuracoesBD values ('URL_RESULTADOS', 'http://127.0.0.1:8080/resultados', '');
insert into cbd_configuracoesBD values ('MODELO_LAUDO', 'Usar BLOB', '<laudo><titulo>Resultado</titulo></laudo>');
commit;
SQL
timeout 60 isql-fb -q -i "$sqlfile" >/dev/null

cat > "$folder/config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Configuracoes>
  <BancoLocal Servidor="" Banco="$db" Usuario="SYSDBA" Senha=""/>
  <Zurivezazoro modoDebug="N"/>
</Configuracoes>
XML
