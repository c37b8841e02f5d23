#!/usr/bin/perl
# Prints a Windows version record (the raw VS_VERSIONINFO resource on standard input, as
# `wrestool -x --raw -t16` gives it) as one line per datum, so that a test can compare the
# record with what it must say, without Windows.
use strict;
use warnings;
use Encode qw(decode);

binmode STDIN;
binmode STDOUT, ':encoding(UTF-8)';
local $/;
my $data = <STDIN>;
die "no version record\n" unless defined $data && length $data >= 6;

sub align { my ($at) = @_; return ($at + 3) & ~3; }

sub utf16z {
    my ($at) = @_;
    my $end = $at;
    $end += 2 while $end + 1 < length $data && substr($data, $end, 2) ne "\0\0";
    return (decode('UTF-16LE', substr($data, $at, $end - $at)), $end + 2);
}

sub version { my ($ms, $ls) = @_; return join '.', $ms >> 16, $ms & 0xFFFF, $ls >> 16, $ls & 0xFFFF; }

# Each node: length, value length, type (1 = text, counted in UTF-16 units), key, value, children.
sub node {
    my ($at, $path) = @_;
    my ($length, $value_length, $type) = unpack 'v3', substr($data, $at, 6);
    die "a node runs past the record at $at\n" if $length < 6 || $at + $length > length $data;
    my ($key, $next) = utf16z($at + 6);
    my $value_at = align($next);
    my $value_bytes = $type == 1 ? 2 * $value_length : $value_length;
    my $value = substr($data, $value_at, $value_bytes);
    my $root = !defined $path;
    my $name = $root ? '' : $path eq '' ? $key : "$path\\$key";
    if ($root) {
        my @fixed = unpack 'V13', $value;
        die "no VS_FIXEDFILEINFO\n" unless @fixed == 13 && $fixed[0] == 0xFEEF04BD;
        print "FileVersion ", version(@fixed[2, 3]), "\n";
        print "ProductVersion ", version(@fixed[4, 5]), "\n";
        printf "FileFlags 0x%X of 0x%X\n", $fixed[7], $fixed[6];
        printf "FileOS 0x%X\nFileType %d\nFileSubtype %d\n", @fixed[8 .. 10];
    } elsif ($type == 1 && $value_length > 0) {
        (my $text = decode('UTF-16LE', $value)) =~ s/\0+$//;
        print "$name = $text\n";
    } elsif ($type == 0 && $value_length > 0) {
        print "$name =", join('', map { sprintf ' 0x%04X', $_ } unpack 'v*', $value), "\n";
    }
    my $child = align($value_at + $value_bytes);
    while ($child < $at + $length) {
        $child = align(node($child, $name));
    }
    return $at + $length;
}

node(0, undef);
