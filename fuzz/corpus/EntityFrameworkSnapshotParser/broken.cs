modelBuilder.Entity("Shop.<b>A\"x</b>", b => { b.HasBaseType("Shop.B"); b.Property<int?>("Íd").HasColumnName("id\n"); b.HasKey("id\n");
 b.HasOne("Shop.B").WithOne().HasForeignKey("Shop.B", "ID").IsRequired(); }
modelBuilder.Entity("Shop.B", b => { b.HasBaseType("Shop.A\"x"); b.Property<Dictionary<string, int>>("Map"); b.ToTable("T‮"); {{ (; "open