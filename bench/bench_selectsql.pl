#!/usr/bin/perl
# Peer of bench_selectsql: the same SELECT through DBI and DBD::Firebird,
# every row fetched with fetchall_arrayref, on a connection of the given
# character set. Prints the best of three runs in seconds and the row count.
use strict;
use warnings;
use DBI;
use Time::HiRes qw(time);

my ($path, $sql, $charset) = @ARGV;
$charset //= "UTF8";
my $dbh = DBI->connect("dbi:Firebird:db=$path;ib_charset=$charset", "SYSDBA", "",
                       { RaiseError => 1, AutoCommit => 1, LongReadLen => 65536 });
my ($best, $count);
for (1 .. 3) {
  my $t0 = time;
  my $sth = $dbh->prepare($sql);
  $sth->execute;
  my $rows = $sth->fetchall_arrayref;
  my $elapsed = time - $t0;
  $count = scalar @$rows;
  $best = $elapsed if !defined $best || $elapsed < $best;
}
$dbh->disconnect;
printf "%.6f %d\n", $best, $count;
