#!/usr/bin/perl
# The inputs of the static analysis (scripts/analyse.sh): what an analyser read over one source, taken from
# the trace of its file system calls, and the kept results whose inputs are still as they were read.
#
#   keys ROOT IDENTITY       lines "source<TAB>compile commands" in, "source<TAB>key" out
#   inputs ROOT WORK STAMP SOURCE TRACE
#                            the inputs of one run, a header then one "state<TAB>path" a line, the head of a
#                            result to keep, when the run is fit to keep:
#                            it ended by itself with status 0, read the source, and nothing it looked at
#                            changed after STAMP was made (just before it started); else a reason, exit 1
#   take ROOT RESULTS TOOL USED
#                            lines "source<TAB>key<TAB>log" in; the newest result kept under each key whose
#                            inputs all still hold goes to LOG.log (LOG.status 0) and its name to USED; the
#                            lines of the others come out, to be analysed
#
# A path's state is "-" when it is absent, "d" for a folder, "o" for other than a regular file, or the file's
# SHA-256, after "l" and the link's target for a symbolic link: a tool reads the same from a path of the
# same state. An absent path counts as much as a file: a header made where the tool looked for one (a
# folder earlier on the include path, a name that __has_include probes, a std.cfg) changes what it reads.
# So do the entries of a folder the tool listed, whose state is "d " and the SHA-256 of its entries' names
# and kinds: clang picks the newest GCC beside it by listing lib/gcc/TRIPLE, and a version added there
# changes none of the files it read.
# Paths in the project are kept as <root>/..., so that every clone shares the results.
use strict;
use warnings;
use Digest::SHA;
use Errno;
use Time::HiRes ();

my $HEADER = 'pictavo-analysis 3';

my $Mode = shift @ARGV // '';
my $Root = shift @ARGV // die "analysis_inputs: no mode or root given\n";

sub escaped {
  my ($Text) = @_;
  $Text =~ s/\\/\\\\/g;
  $Text =~ s/\t/\\t/g;
  $Text =~ s/\n/\\n/g;
  return $Text;
}
sub unescaped {
  my ($Text) = @_;
  $Text =~ s/\\([\\tn])/$1 eq 't' ? "\t" : $1 eq 'n' ? "\n" : '\\'/ge;
  return $Text;
}
sub in_root {
  my ($Path) = @_;
  return $Path =~ s/^\Q$Root\E(?=\/|$)/<root>/r;
}
sub from_root {
  my ($Path) = @_;
  return $Path =~ s/^<root>(?=\/|$)/$Root/r;
}

my %State;
sub state_of {
  my ($Path) = @_;
  return $State{$Path} //= do {
    my $State = '';
    if (-l $Path) { $State = 'l' . escaped(readlink($Path) // '?') . ' ' }
    if (!stat $Path) { $State .= ($!{ENOENT} || $!{ENOTDIR}) ? '-' : '?' }
    elsif (-d _) { $State .= 'd' }
    elsif (-f _) { $State .= eval { Digest::SHA->new(256)->addfile($Path)->hexdigest } // '?' }
    else { $State .= 'o' }
    $State;
  };
}
# The state of a folder a tool listed, its entries with it.
my %Entries;
sub entries_of {
  my ($Path) = @_;
  return $Entries{$Path} //= do {
    my $State = state_of($Path);
    if ($State eq 'd') {
      if (opendir(my $Folder, $Path)) {
        my $Digest = Digest::SHA->new(256);
        for my $Name (sort grep { $_ ne '.' && $_ ne '..' } readdir $Folder) {
          my $Kind = !lstat("$Path/$Name") ? '?' : -l _ ? 'l' : -d _ ? 'd' : -f _ ? 'f' : 'o';
          $Digest->add(escaped($Name) . "\t$Kind\n");
        }
        closedir $Folder;
        $State = 'd ' . $Digest->hexdigest;
      } else {
        $State = 'd ?';
      }
    }
    $State;
  };
}

if ($Mode eq 'keys') {
  # A source's key: how the tool is (IDENTITY) and the source's compile commands, the project's folder in
  # them named alike in every clone, wherever a path to it ends: at a slash into it, at the white space
  # between arguments (-I<root> -I...), or at a quote or escape of the JSON text.
  my $Identity = shift @ARGV;
  while (my $Line = <STDIN>) {
    chomp $Line;
    my ($Source, $Commands) = split /\t/, $Line, 2;
    $Commands =~ s/\Q$Root\E(?=[\/"\\\s]|$)/<root>/g;
    print "$Source\t", Digest::SHA::sha256_hex("$Identity\n$Commands"), "\n";
  }
  exit 0;
}

# A path of a file system call in the trace, as strace -y -x prints it; undef for one that names no path.
sub decoded {
  my ($Text) = @_;
  my %Plain = (n => "\n", t => "\t", r => "\r", v => "\013", f => "\f", '"' => '"', '\\' => '\\');
  $Text =~ s{\\(x[0-9a-fA-F]{2}|[0-7]{1,3}|.)}{
    my $Escape = $1;
    $Escape =~ /^x/ ? chr(hex(substr($Escape, 1))) : $Escape =~ /^[0-7]/ ? chr(oct($Escape)) : $Plain{$Escape} // $Escape
  }ge;
  return $Text;
}
my $QUOTED = qr/"((?:[^"\\]|\\.)*)"/;
my $FOLDER = qr/<((?:[^>\\]|\\.)*)>/;

# Calls that only write (a file opened for writing, a folder made) are the tool's output, not its input;
# the programs it runs and the libraries they load are keyed with the tool itself, and the kernel's files
# say nothing of the code.
my $READS = qr/^(?:open|openat|openat2|stat|lstat|newfstatat|statx|access|faccessat|faccessat2|readlink|readlinkat)$/;
sub ignored {
  my ($Path, $Work) = @_;
  return $Path =~ m{^/(?:proc|sys|dev)(?:/|$)} || $Path =~ m{^\Q$Work\E(?:/|$)}
      || $Path =~ m{\.so(?:\.[0-9.]+)?$} || $Path =~ m{^/etc/ld\.so\.};
}

if ($Mode eq 'inputs') {
  my ($Work, $Stamp, $Source, $Trace) = @ARGV;
  my $Since = (Time::HiRes::stat($Stamp))[10] // die "analysis_inputs: no stamp $Stamp\n";
  open(my $In, '<', $Trace) or die "analysis_inputs: no trace $Trace\n";
  my ($First, $Exit, $Cwd, %Pending, %Found, %Missing, %Other, %Listed) = (undef, undef, $Work);
  my $Unknown = '';
  while (my $Line = <$In>) {
    chomp $Line;
    my ($Pid, $Call) = $Line =~ /^(\d+) +(.*)$/ or next;
    $First //= $Pid;
    # A call that another thread's interrupted is printed in two parts.
    if ($Call =~ /^(.*) <unfinished \.\.\.>$/) { $Pending{$Pid} = $1; next }
    if ($Call =~ /^<\.\.\. \w+ resumed>(.*)$/) { $Call = (delete($Pending{$Pid}) // '') . $1 }
    if ($Call =~ /^\+\+\+ (?:exited with (\d+)|killed by .*) \+\+\+$/) {
      $Exit = $1 // 'a signal' if $Pid == $First;
      next;
    }
    my ($Name, $Arguments, $Result) = $Call =~ /^(\w+)\((.*)\) += (.*)$/ or next;
    if ($Name eq 'chdir' || $Name eq 'fchdir') {
      if ($Result =~ /^0/) {
        if ($Arguments =~ /^$QUOTED/) { my $To = decoded($1); $Cwd = $To =~ m{^/} ? $To : "$Cwd/$To" }
        elsif ($Arguments =~ /^\d+$FOLDER/) { $Cwd = decoded($1) }
      }
      next;
    }
    if ($Name =~ /^getdents(?:64)?$/) {
      if ($Arguments =~ /^\d+$FOLDER/) {
        my $Path = decoded($1);
        $Listed{$Path} = 1 unless ignored($Path, $Work);
      } else {
        $Unknown ||= "a listing the trace names no folder of: $Call";
      }
      next;
    }
    next unless $Name =~ $READS;
    my ($Folder, $Path);
    if ($Arguments =~ /^(?:AT_FDCWD$FOLDER|\d+$FOLDER|AT_FDCWD), $QUOTED/) {
      my ($WorkingFolder, $OpenFolder, $Given) = ($1, $2, $3);
      ($Folder, $Path) = (decoded($WorkingFolder // $OpenFolder // $Cwd), decoded($Given));
      $Cwd = $Folder if defined $WorkingFolder;
    } elsif ($Arguments =~ /^$QUOTED/) {
      ($Folder, $Path) = ($Cwd, decoded($1));
    } else {
      $Unknown ||= "a call the trace names no path of: $Call";
      next;
    }
    # An empty path names the open file itself, looked at again.
    next if $Path eq '';
    next if $Name =~ /^open/ && $Arguments =~ /O_(?:WRONLY|RDWR|CREAT|TRUNC)/;
    $Path = "$Folder/$Path" unless $Path =~ m{^/};
    next if ignored($Path, $Work);
    # Other failures (not a folder, not a link) say nothing of whether the path is there; its state does.
    if ($Result !~ /^-1 /) { $Found{$Path} = 1 }
    elsif ($Result =~ /^-1 ENOENT /) { $Missing{$Path} = 1 }
    else { $Other{$Path} = 1 }
  }
  close $In;
  my $Why = $Unknown;
  $Why ||= 'the tool did not end' if !defined $Exit;
  $Why ||= "the tool ended with $Exit" if defined $Exit && $Exit ne '0';
  $Why ||= 'the tool did not read the source' if !$Found{$Source};
  my @Inputs;
  for my $Path (sort(keys(%{{ %Found, %Missing, %Other, %Listed }}))) {
    last if $Why;
    my $State = $Listed{$Path} ? entries_of($Path) : state_of($Path);
    my $Ctime = (Time::HiRes::stat($Path))[10];
    my $LinkCtime = (Time::HiRes::lstat($Path))[10];
    if ($State =~ /\?$/) { $Why = "$Path cannot be read" }
    elsif ($State =~ /-$/ ? $Found{$Path} || $Listed{$Path} : $Missing{$Path}) {
      $Why = "$Path came or went while analysed";
    }
    elsif ($State !~ /d$/ && grep { defined && $_ >= $Since } ($Ctime, $LinkCtime)) {
      $Why = "$Path changed while analysed";
    }
    push @Inputs, "$State\t" . escaped(in_root($Path));
  }
  if ($Why) { print STDERR "$Why\n"; exit 1 }
  print "$HEADER ", scalar(@Inputs), "\n";
  print "$_\n" for @Inputs;
  exit 0;
}

if ($Mode eq 'take') {
  my ($Results, $Tool, $Used) = @ARGV;
  opendir(my $Folder, $Results) or die "analysis_inputs: cannot read $Results\n";
  my %Kept;
  for my $Name (readdir $Folder) {
    next unless $Name =~ /^\Q$Tool\E-([0-9a-f]{64})-[0-9a-f]{64}$/;
    push @{$Kept{$1}}, ["$Results/$Name", (stat "$Results/$Name")[9] // 0];
  }
  closedir $Folder;
  open(my $UsedList, '>>', $Used) or die "analysis_inputs: cannot write $Used\n";
  SOURCE: while (my $Line = <STDIN>) {
    chomp $Line;
    my ($Source, $Key, $Log) = split /\t/, $Line;
    for my $Entry (sort { $b->[1] <=> $a->[1] } @{$Kept{$Key} // []}) {
      my $Output = still_holds($Entry->[0]) // next;
      open(my $Out, '>', "$Log.log") or die "analysis_inputs: cannot write $Log.log\n";
      print $Out $Output;
      close $Out;
      open(my $Status, '>', "$Log.status") or die "analysis_inputs: cannot write $Log.status\n";
      print $Status "0\n";
      close $Status;
      print $UsedList "$Entry->[0]\n";
      next SOURCE;
    }
    print "$Line\n";
  }
  close $UsedList;
  exit 0;
}

# The output kept in a result whose inputs are all as they were read; undef for one that cannot be read
# whole (a run beside this one let it go) or whose inputs changed.
sub still_holds {
  my ($Entry) = @_;
  open(my $In, '<', $Entry) or return undef;
  my $Header = <$In> // return undef;
  my ($Count) = $Header =~ /^\Q$HEADER\E (\d+)$/ or return undef;
  for (1 .. $Count) {
    my $Line = <$In> // return undef;
    chomp $Line;
    my ($State, $Path) = split /\t/, $Line, 2;
    return undef unless defined $Path;
    $Path = from_root(unescaped($Path));
    return undef unless ($State =~ /^d / ? entries_of($Path) : state_of($Path)) eq $State;
  }
  local $/;
  return <$In> // '';
}

die "analysis_inputs: unknown mode $Mode\n";
